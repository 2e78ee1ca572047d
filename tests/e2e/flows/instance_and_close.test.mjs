import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { APP, launchAgain, recordEvents, startApp, waitFor } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';

let app;
before(async () => {
  app = await startApp();
});
after(async () => app?.stop());

// The running instance's open tabs, by name.
const tabNames = () =>
  app.driver.executeScript(
    'return [...document.querySelectorAll(\'[aria-label="Home and open documents"] [role="tab"]\')].map((tab) => tab.textContent)',
  );
const hasTab = async (name) => (await tabNames()).some((text) => text.includes(name));

test('a second launch hands its PDF to the running instance and ends', async () => {
  const events = await recordEvents(app.driver);
  const pdf = join(app.home, 'Report.PDF');
  copyFileSync(makePdf(app.home, 'report-source', ['Handed over']), pdf);
  assert.equal(await launchAgain(['--ignored', pdf], { env: app.env, cwd: app.home }), 0);
  // The event only says a file is waiting; the page takes it from the host and opens it.
  await waitFor(async () => (await events()).some(([name]) => name === 'open-file'), 'open-file');
  await waitFor(() => hasTab('Report.PDF'), 'the handed-over file’s tab', 20000);
});

test('a relative path is tested against the running instance’s folder, not the sender’s', async () => {
  const elsewhere = join(app.home, 'elsewhere');
  mkdirSync(elsewhere);
  makePdf(elsewhere, 'only-here', ['Not for the instance']);
  assert.equal(await launchAgain(['only-here.pdf'], { env: app.env, cwd: elsewhere }), 0);
  // Launches are handled in order: once a later one's file has opened, the first one's is known
  // to have brought none.
  const marker = makePdf(app.home, 'marker', ['Marker']);
  assert.equal(await launchAgain([marker], { env: app.env, cwd: elsewhere }), 0);
  await waitFor(() => hasTab('marker.pdf'), 'the later launch’s file', 20000);
  assert.equal(await hasTab('only-here.pdf'), false);
});

test('a close request reaches the page, which may cancel it', async () => {
  await app.driver.executeScript(`
    window.__closeRequests = 0;
    window.__pvHost.closeRequested = () => { window.__closeRequests += 1; return true; };`);
  await app.invoke('window_close');
  await waitFor(
    () => app.driver.executeScript('return window.__closeRequests === 1'),
    'the close request',
  );
  // Close requests are handled in order: a window that went after the first would not ask again.
  await app.invoke('window_close');
  await waitFor(
    () => app.driver.executeScript('return window.__closeRequests === 2'),
    'a second close request',
  );
  assert.equal(await app.driver.getTitle(), 'Parvelo PDF', 'the window is still open');
  assert.ok(existsSync(app.socket), 'the instance still runs');
});

test('a close request the page does not cancel ends the app', async () => {
  await app.driver.navigate().refresh();
  await waitFor(() => app.driver.executeScript('return !!window.__pvHost'), 'the page');
  // The window may be gone before the driver hears back from the script.
  await app.driver
    .executeScript('window.webkit.messageHandlers.pv.postMessage({cmd: "window_close", args: {}});')
    .catch(() => {});
  await waitFor(() => !existsSync(app.socket), 'the app to end');
});

test('a shell that cannot start says so and exits non-zero', async () => {
  const env = { ...app.env, XDG_RUNTIME_DIR: mkdtempSync(join(tmpdir(), 'pv-run-')) };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = spawnSync(APP, [], { env, encoding: 'utf8', timeout: 15000 });
  assert.notEqual(result.status, 0);
  assert.match(result.stderr, /^error while running Parvelo PDF: /m);
});
