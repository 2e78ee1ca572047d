import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { freePort, startApp, waitFor } from '../harness.mjs';

// Two loopback servers that both allow any origin: only the policy can tell them apart.
async function corsServer() {
  const port = await freePort();
  const server = createServer((request, response) => {
    response.writeHead(200, { 'Access-Control-Allow-Origin': '*', 'Content-Type': 'text/plain' });
    response.end('reached');
  });
  await new Promise((done) => server.listen(port, '127.0.0.1', done));
  return { server, origin: `http://127.0.0.1:${port}` };
}

let app, listed, unlisted;

before(async () => {
  listed = await corsServer();
  unlisted = await corsServer();
  app = await startApp({ env: { PV_API_BASE: listed.origin } });
});

after(async () => {
  await app?.stop();
  listed?.server.close();
  unlisted?.server.close();
});

const fetchFromPage = (url) =>
  app.driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     fetch(arguments[0]).then((r) => r.text()).then((text) => done({ok: true, text}),
                                                    (e) => done({ok: false, error: String(e)}));`,
    url,
  );

// The page draws a moment after it loads: every lookup waits for what it looks for.
const located = (locator) => app.driver.wait(until.elementLocated(locator), 10000);

test('the start page loads from the embedded assets with the title bar', async () => {
  assert.equal(await app.driver.getTitle(), 'Parvelo PDF');
  assert.equal(await app.driver.getCurrentUrl(), 'app://localhost/index.html');
  const bar = await located(By.css('header, [role="banner"]'));
  assert.match(await bar.getText(), /Parvelo PDF/);
  for (const name of ['Settings', 'Minimize', 'Maximize', 'Close']) {
    await located(By.css(`button[aria-label="${name}"]`));
  }
  await waitFor(
    () =>
      app.driver.executeScript(
        'const img = document.querySelector(\'img[src="/icon.png"]\'); return !!img && img.complete && img.naturalWidth === 128;',
      ),
    'the application icon',
  );
});

test('connections go only where the content policy allows', async () => {
  assert.deepEqual(await fetchFromPage(`${listed.origin}/ping`), { ok: true, text: 'reached' });
  const refused = await fetchFromPage(`${unlisted.origin}/ping`);
  assert.equal(refused.ok, false, 'a host outside connect-src is refused');
});

test('an unknown path serves the start page', async () => {
  await app.driver.get('app://localhost/settings');
  await waitFor(
    async () => (await app.driver.getTitle()) === 'Parvelo PDF',
    'the start page title',
  );
  await located(By.css('#root button[aria-label="Close"]'));
});
