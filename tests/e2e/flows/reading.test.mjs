import assert from 'node:assert/strict';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { clickWhenReady, startApp, waitFor } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';

// A real manual that every desktop with GTK has: the MIME database's own handbook, shipped by
// shared-mime-info.
const MANUAL = '/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf';

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);

test('reading mode sets a real manual as paragraphs, lines joined by spaces', async () => {
  assert.ok(existsSync(MANUAL), `${MANUAL} is missing: install shared-mime-info`);
  const app = await startApp({ args: [MANUAL] });
  try {
    const { driver } = app;
    await driver.wait(until.elementLocated(button('Save as…')), 15000);
    await clickWhenReady(driver, button('Reading mode'));
    const column = await driver.wait(until.elementLocated(By.css('.reading-mode-column')), 20000);
    const text = await column.getText();
    assert.match(text, /This is version 0\.21 of the Shared MIME-info Database\b/);
    // "…Frequently, it" ends a line of the page and "is necessary…" starts the next.
    assert.match(text, /Frequently, it is necessary to work out the correct MIME type/);
    const pages = await driver.findElements(By.css('.reading-mode-page'));
    assert.equal(pages.length, 17);
    await clickWhenReady(driver, button('Done'));
    await driver.wait(until.stalenessOf(column), 10000);
  } finally {
    await app.stop();
  }
});

test('read aloud speaks the first page and goes on to the second', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-reading-'));
  const two = makePdf(folder, 'Two', ['Hello.', 'Goodbye.']);
  const app = await startApp({ args: [two] });
  try {
    const { driver } = app;
    await driver.wait(until.elementLocated(button('Save as…')), 15000);
    await clickWhenReady(driver, button('Read aloud'));
    await waitFor(
      () => textOnScreen(driver, 'Playback follows the page.'),
      'the page texts',
      20000,
    );
    await clickWhenReady(driver, button('▶ Play'));
    await waitFor(() => textOnScreen(driver, '■ Stop'), 'playing to start');
    // Each page is spoken to its end before the next one starts; the end of the last one
    // brings Play back, from page 2.
    await waitFor(() => textOnScreen(driver, 'Reading page 2 of 2.'), 'page 2 to be read', 30000);
    await waitFor(
      () => textOnScreen(driver, '▶ Play (from page 2)'),
      'the last page to end',
      30000,
    );
  } finally {
    await app.stop();
  }
});
