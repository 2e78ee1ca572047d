import assert from 'node:assert/strict';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { clickWhenReady, launchAgain, startApp, waitFor } from '../harness.mjs';
import { encrypt, makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-pdfs-'));
const report = [
  'Quarterly summary',
  'Revenue by region',
  'Zebra crossing ahead',
  'Costs',
  'Staff',
  'Outlook',
  'Risks',
  'Appendix',
];
const reportPdf = makePdf(folder, 'Report', report);
const onePage = makePdf(folder, 'memo', ['A short memo']);

const byName = (role, name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::${role} and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const button = (name) => byName('button', name);
const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);
const renderedPages = (driver) =>
  driver.executeScript(
    "return [...document.querySelectorAll('img')].filter((img) => img.src.startsWith('blob:') && img.complete && img.naturalWidth > 0).length",
  );

const findCount = (driver) =>
  driver.executeScript(
    "return document.querySelector('[role=\"search\"] [aria-live]')?.textContent ?? ''",
  );
// The shortcut reaches the page once it has focus; press it until the find bar answers.
const openFindBar = (driver) =>
  waitFor(
    async () => {
      await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, 'f'));
      return (await driver.findElements(button('Find in document')))[0];
    },
    'the find bar',
    15000,
  );

test('the launch file opens, pages render, find lands on the match’s page, the pages pane stays hidden after a restart', async () => {
  let app = await startApp({ args: [reportPdf] });
  try {
    const { driver } = app;
    await waitFor(async () => (await renderedPages(driver)) >= 2, 'rendered pages', 20000);
    const field = await openFindBar(driver);
    await field.sendKeys('ZEBRA');
    await waitFor(() => textOnScreen(driver, '3 / 8'), 'the viewer to reach page 3', 20000);

    // Quit at once after the change: the window waits for the page to finish writing it.
    await clickWhenReady(driver, button('Hide pages'));
    await driver.wait(until.elementLocated(button('Show pages')), 10000);
    await app.stop({ keepHome: true });
    app = await startApp({ home: app.home });
    await launchAgain([onePage], { env: app.env, cwd: folder });
    await app.driver.wait(until.elementLocated(button('Show pages')), 20000);
  } finally {
    await app.stop();
  }
});

test('a password-protected file opens through the prompt; unsaved work is guarded on close and quit', async () => {
  const locked = encrypt(folder, onePage, 'open-sesame');
  const app = await startApp({ args: [locked] });
  try {
    const { driver } = app;
    const password = await driver.wait(until.elementLocated(button('Password')), 10000);
    await password.sendKeys('wrong', Key.ENTER);
    await waitFor(
      () => textOnScreen(driver, 'That password was incorrect. Try again.'),
      'the wrong-password line',
    );
    await password.clear();
    await password.sendKeys('open-sesame', Key.ENTER);
    await waitFor(async () => (await renderedPages(driver)) >= 1, 'the unlocked page');
    // Find reads the document with the password typed into the prompt.
    const find = await openFindBar(driver);
    await find.sendKeys('MEMO');
    await waitFor(
      async () => (await findCount(driver)) === '1 / 1',
      'the match in the encrypted file',
      20000,
    );
    await find.sendKeys(Key.ESCAPE);

    await launchAgain([reportPdf], { env: app.env, cwd: folder });
    await driver.wait(until.elementLocated(button('Report.pdf')), 10000);
    await clickWhenReady(driver, button('Reverse pages'));
    await driver.wait(until.elementLocated(button('Report.pdf, unsaved changes')), 10000);
    await clickWhenReady(driver, button('Close Report.pdf'));
    await waitFor(
      () =>
        textOnScreen(
          driver,
          '“Report.pdf” has changes you haven’t saved to a file. Close it and lose them?',
        ),
      'the close confirmation',
    );
    await clickWhenReady(driver, button('Discard & close'));
    await waitFor(
      async () => (await driver.findElements(button('Close Report.pdf'))).length === 0,
      'the tab to close',
    );

    await launchAgain([reportPdf], { env: app.env, cwd: folder });
    await driver.wait(until.elementLocated(button('Report.pdf')), 10000);
    await clickWhenReady(driver, button('Reverse pages'));
    await driver.wait(until.elementLocated(button('Report.pdf, unsaved changes')), 10000);
    await app.invoke('window_close');
    await waitFor(
      () =>
        textOnScreen(
          driver,
          'One open document has changes you haven’t saved to a file. Quit and lose them?',
        ),
      'the quit dialog',
    );
    await clickWhenReady(driver, button('Keep working'));
    assert.equal(await driver.getTitle(), 'Parvelo PDF');
  } finally {
    await app.stop();
  }
});

test('a 13th document is refused with the limit sentence on the home screen', async () => {
  const app = await startApp({ args: [onePage] });
  try {
    const { driver } = app;
    await driver.wait(until.elementLocated(button('memo.pdf')), 10000);
    for (let i = 0; i < 12; i += 1) await launchAgain([onePage], { env: app.env, cwd: folder });
    await waitFor(
      async () => (await driver.findElements(By.css('[role="tab"]'))).length >= 13,
      '12 document tabs',
      30000,
    );
    // With 12 tabs the strip scrolls; the Home tab is clicked where it is.
    await driver.executeScript(
      'document.querySelector(\'[role=tablist] [aria-label="Home"]\').click()',
    );
    await waitFor(
      () => textOnScreen(driver, 'You can have up to 12 documents open. Close one first.'),
      'the limit sentence',
      20000,
    );
  } finally {
    await app.stop();
  }
});
