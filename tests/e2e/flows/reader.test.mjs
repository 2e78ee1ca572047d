import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import { clickWhenReady, launchAgain, startApp, waitFor } from '../harness.mjs';
import { makeManual, makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-reader-'));
// Six pages labelled i, 1 … 5, with an outline, a link to chapter 3 and a link out.
const manual = makeManual(folder);

const button = (name) =>
  By.css(`button[aria-label=${JSON.stringify(name)}], button[title=${JSON.stringify(name)}]`);
const indicator = (driver) =>
  driver.executeScript(`
    const button = document.querySelector('.page-indicator');
    const label = document.querySelector('.page-label');
    return (button?.textContent ?? '') + (label ? ' ' + label.textContent : '');`);
const showsPage = async (driver, text) => {
  let seen = '';
  await waitFor(async () => (seen = await indicator(driver)) === text, text).catch((error) => {
    throw new Error(`${error.message}; the indicator reads "${seen}"`);
  });
};

let app;
before(async () => {
  app = await startApp({ args: [manual] });
  await app.driver.wait(until.elementLocated(button('manual.pdf')), 20000);
  await showsPage(app.driver, '1 / 6 (i)');
});
after(async () => app?.stop());

test('an internal link, an outline entry and a typed page number each land on their page', async () => {
  const { driver } = app;
  await clickWhenReady(driver, By.css('a.page-link[title="Go to page 4"]'), 20000);
  await showsPage(driver, '4 / 6 (3)');

  await clickWhenReady(driver, button('Outline'));
  await clickWhenReady(driver, By.xpath('//button[@class="outline-entry" and .="Chapter 2"]'));
  await showsPage(driver, '3 / 6 (2)');
  await waitFor(
    () =>
      driver.executeScript(
        `return document.querySelector('[aria-current="location"] .outline-entry')?.textContent`,
      ),
    'the current outline entry',
  ).then((entry) => assert.equal(entry, 'Chapter 2'));

  await clickWhenReady(driver, By.css('button.page-indicator'));
  const field = await driver.wait(until.elementLocated(By.css('input[aria-label="Go to page"]')));
  // Labels come first: "4" is the page labelled 4, the fifth.
  await field.sendKeys(Key.chord(Key.CONTROL, 'a')); // the chord lets go of Ctrl
  await field.sendKeys('4', Key.ENTER);
  await showsPage(driver, '5 / 6 (4)');
  // A page label takes the reader there as well.
  await clickWhenReady(driver, By.css('button.page-indicator'));
  const again = await driver.wait(until.elementLocated(By.css('input[aria-label="Go to page"]')));
  await again.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await again.sendKeys('i', Key.ENTER);
  await showsPage(driver, '1 / 6 (i)');
});

test('a sentence on the page is selected and copied as it reads', async () => {
  const { driver } = app;
  await clickWhenReady(driver, By.css('button.page-indicator'));
  const field = await driver.wait(until.elementLocated(By.css('input[aria-label="Go to page"]')));
  await field.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await field.sendKeys('3', Key.ENTER);
  const run = await driver.wait(
    until.elementLocated(
      By.xpath('//*[@data-page-index="3"]//span[@class="text-run" and contains(., "Chapter 3")]'),
    ),
    20000,
  );
  assert.equal(await run.getAttribute('textContent'), 'Chapter 3 begins here.');

  // A double click takes one word of the sentence.
  await driver.actions().doubleClick(run).perform();
  const word = await driver.executeScript('return window.getSelection().toString()');
  assert.match(word.trim(), /^(Chapter|3|begins|here)\.?$/);

  // The whole sentence, then Ctrl+C: what goes to the clipboard is read from the copy itself.
  await driver.executeScript(
    `
    window.__copied = null;
    window.addEventListener('copy', (event) => {
      window.__copied = event.clipboardData.getData('text/plain');
    });
    const text = arguments[0].firstChild;
    const range = document.createRange();
    range.setStart(text, 0);
    range.setEnd(text, text.length);
    const selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);`,
    run,
  );
  await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, 'c'));
  const copied = await waitFor(() => driver.executeScript('return window.__copied'), 'the copy');
  assert.equal(copied, 'Chapter 3 begins here.');
});

test('printing to a file gives the pages asked for, as many times as asked', async () => {
  const { driver } = app;
  const out = join(folder, 'printed.pdf');
  await app.invoke('automation_print_to_file', {
    path: out,
    pages: '2-4',
    copies: 2,
  });
  await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, 'p'));
  const pages = await waitFor(
    () => {
      if (!existsSync(out)) return null;
      try {
        return Number(execFileSync('qpdf', ['--show-npages', out], { encoding: 'utf8' }));
      } catch {
        return null; // still being written
      }
    },
    'the printed file',
    60000,
  );
  assert.equal(pages, 6);
});

test('"?" lists the shortcuts, Ctrl+Tab goes round the tabs and Ctrl+W closes one', async () => {
  const { driver } = app;
  const body = () => driver.findElement(By.css('body'));
  await (await body()).sendKeys('?');
  const dialog = await driver.wait(
    until.elementLocated(By.css('[role="dialog"][aria-label="Keyboard shortcuts"]')),
    10000,
  );
  assert.match(await dialog.getText(), /Ctrl\+W/);
  await (await body()).sendKeys(Key.ESCAPE);
  await waitFor(
    async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0,
    'the dialog to close',
  );

  // Home, manual.pdf, other.pdf: from the last, Ctrl+Tab wraps round to Home, then the manual.
  const other = makePdf(folder, 'other', ['Another document']);
  await launchAgain([other], { env: app.env, cwd: folder });
  const selected = () =>
    driver.executeScript(
      `return document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? ''`,
    );
  await waitFor(async () => (await selected()).includes('other.pdf'), 'the second document');
  await (await body()).sendKeys(Key.chord(Key.CONTROL, Key.TAB));
  await (await body()).sendKeys(Key.chord(Key.CONTROL, Key.TAB));
  await waitFor(async () => (await selected()).includes('manual.pdf'), 'the manual again');
  await (await body()).sendKeys(Key.chord(Key.CONTROL, Key.SHIFT, Key.TAB));
  await waitFor(async () => !(await selected()).includes('.pdf'), 'the home tab');
  await (await body()).sendKeys(Key.chord(Key.CONTROL, Key.SHIFT, Key.TAB));
  await waitFor(async () => (await selected()).includes('other.pdf'), 'the last tab');

  await (await body()).sendKeys(Key.chord(Key.CONTROL, 'w'));
  await waitFor(
    async () => (await driver.findElements(button('other.pdf'))).length === 0,
    'the tab to close',
  );
  assert.equal((await driver.findElements(button('manual.pdf'))).length, 1);
});
