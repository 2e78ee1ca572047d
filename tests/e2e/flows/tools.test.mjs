import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { APP, clickWhenReady, startApp, waitFor } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-tools-'));
const memo = makePdf(folder, 'Memo', ['First page', 'Second page', 'Third page']);
const pvpdf = join(APP, '..', 'pvpdf');

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);

let app;
before(async () => {
  app = await startApp({ args: [memo] });
  await app.driver.wait(until.elementLocated(button('Save as…')), 15000);
});
after(async () => app?.stop());

async function pick(tool) {
  await clickWhenReady(app.driver, button(tool));
}

// The document as it stands, saved through the save dialog and read back with pvpdf.
async function savedText(name) {
  const path = join(folder, name);
  await app.invoke('automation_answer_dialog', { answer: path });
  await clickWhenReady(app.driver, button('Save as…'));
  await waitFor(() => existsSync(path), 'the save');
  // The button reads "Saved ✓" for a moment; later saves find it by its own name again.
  await waitFor(() => textOnScreen(app.driver, 'Save as…'), 'the save button to settle');
  return execFileSync(pvpdf, ['text', path], { encoding: 'utf8' });
}

test('a watermark is added to the open document and undone', async () => {
  const { driver } = app;
  await pick('Watermark PDF');
  await clickWhenReady(driver, button('Add watermark'));
  await driver.wait(until.elementLocated(button('Memo.pdf, unsaved changes')), 15000);
  // The watermark runs diagonally, where find does not look; the saved text shows it.
  assert.match(await savedText('marked.pdf'), /CONFIDENTIAL/);
  await clickWhenReady(driver, button('Undo'));
  await waitFor(
    () =>
      driver.executeScript(
        'return document.querySelector(\'[aria-label="Redo"]\')?.disabled === false',
      ),
    'the undo',
  );
  assert.doesNotMatch(await savedText('unmarked.pdf'), /CONFIDENTIAL/);
});

test('a document is split into a folder, one file per page', async () => {
  const { driver } = app;
  const out = join(folder, 'parts');
  mkdirSync(out);
  await pick('Split PDF');
  await clickWhenReady(driver, button('Each page'));
  await app.invoke('automation_answer_dialog', { answer: out });
  await clickWhenReady(driver, button('Split into 3 files'));
  await waitFor(() => textOnScreen(driver, 'Saved 3 PDFs.'), 'the split to finish');
  assert.deepEqual(readdirSync(out).sort(), [
    'Memo (1) p1.pdf',
    'Memo (2) p2.pdf',
    'Memo (3) p3.pdf',
  ]);
});

test('cropping with an even margin changes the saved page size', async () => {
  const { driver } = app;
  await pick('Crop PDF');
  await driver.wait(until.elementLocated(By.css('.crop-margin')), 5000);
  await driver.executeScript(`
    const slider = document.querySelector('.crop-margin');
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '10');
    slider.dispatchEvent(new Event('input', { bubbles: true }));`);
  await clickWhenReady(driver, button('Crop'));
  await waitFor(
    async () => (await driver.findElements(By.css('.crop-margin'))).length === 0,
    'the crop to apply',
  );
  const saved = join(folder, 'cropped.pdf');
  await app.invoke('automation_answer_dialog', { answer: saved });
  await clickWhenReady(driver, button('Save as…'));
  await waitFor(() => textOnScreen(driver, 'Saved ✓'), 'the save');
  const info = execFileSync(pvpdf, ['info', saved], { encoding: 'utf8' });
  assert.match(info, /page 1: 240\.00 x 160\.00 pt/, info);
});
