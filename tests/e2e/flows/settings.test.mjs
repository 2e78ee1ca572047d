import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { clickWhenReady, freePort, startApp, waitFor } from '../harness.mjs';

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);

// A loopback update feed offering a newer build; the bar only needs the offer, not the package.
let feed, app;
before(async () => {
  const port = await freePort();
  feed = createServer((request, response) => {
    if (request.url !== '/dl/pdf/latest.json') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'application/json' });
    response.end(
      JSON.stringify({
        version: '9.9.9',
        notes: 'Faster everything.',
        platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${port}/pkg`, signature: 'x' } },
      }),
    );
  });
  await new Promise((done) => feed.listen(port, '127.0.0.1', done));
  app = await startApp({ env: { PV_UPDATE_FEED: `http://127.0.0.1:${port}` } });
});
after(async () => {
  await app?.stop();
  feed?.close();
});

test('the update bar offers a newer build and “Later” hides it', async () => {
  const { driver } = app;
  await waitFor(
    () => textOnScreen(driver, 'version 9.9.9 is ready to install'),
    'the update bar',
    15000,
  );
  await clickWhenReady(driver, button('Later'));
  await waitFor(
    async () => !(await textOnScreen(driver, 'version 9.9.9 is ready to install')),
    'the bar to hide',
  );
});

test('settings switch to the dark palette, the size shortcut steps the interface, licences open', async () => {
  const { driver } = app;
  const background = () =>
    driver.executeScript(
      "return getComputedStyle(document.documentElement).getPropertyValue('--bg').trim()",
    );
  const light = await background();
  await clickWhenReady(driver, button('Settings'));
  await driver
    .wait(until.elementLocated(By.xpath("//button[contains(normalize-space(.), 'Dark')]")), 5000)
    .click();
  await waitFor(async () => (await background()) !== light, 'the palette to change');
  assert.equal(await driver.executeScript("return localStorage.getItem('pv:theme')"), 'dark');

  const scale = () => driver.executeScript("return localStorage.getItem('ui-scale')");
  const before = await scale();
  await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, '='));
  await waitFor(
    async () => (await scale()) !== before && (await scale()) !== null,
    'the interface size to step',
  );

  // The About section sits below the fold of the dialog's scrolling body, out of the driver's
  // reach for a pointer click.
  const licenses = await driver.wait(until.elementLocated(button('Licenses')), 5000);
  await driver.executeScript('arguments[0].click()', licenses);
  await waitFor(() => textOnScreen(driver, 'Third-party licenses'), 'the licences view');
  await waitFor(() => textOnScreen(driver, 'react'), 'the licence text');
});
