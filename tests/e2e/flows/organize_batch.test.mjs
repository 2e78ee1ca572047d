import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { APP, clickWhenReady, startApp, waitFor } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-organize-'));
const pvpdf = join(APP, '..', 'pvpdf');
const memo = makePdf(folder, 'Memo', [
  'Alpha one',
  'Bravo two',
  'Charlie three',
  'Delta four',
  'Echo five',
]);

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const toolCard = (name) => By.xpath(`//button[.//*[normalize-space(.)=${JSON.stringify(name)}]]`);
const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);

/** Each page's first word and its /Rotate, in page order, as qpdf reads the file. */
function pagesOf(path) {
  const { pages } = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=pages', path]));
  const { qpdf } = JSON.parse(execFileSync('qpdf', ['--json=2', '--json-key=qpdf', path]));
  const objects = qpdf[1];
  const words = execFileSync(pvpdf, ['text', path], { encoding: 'utf8' }).match(
    /[A-Z][a-z]+ [a-z]+/g,
  );
  return pages.map((page, at) => {
    const dict = objects[`obj:${page.object}`].value;
    return `${words[at].split(' ')[0]}@${dict['/Rotate'] ?? 0}`;
  });
}

let app;
before(async () => {
  app = await startApp({ args: [memo] });
  await app.driver.wait(until.elementLocated(button('Save as…')), 15000);
});
after(async () => app?.stop());

test('organize: page 3 goes to the front turned, page 5 goes, and the saved file says so', async () => {
  const { driver } = app;
  await clickWhenReady(driver, button('Organize pages'));
  await driver.wait(until.elementLocated(button('Move page 3 left')), 15000);
  // Thumbnails come as the tiles show; the first one proves they are drawn at all.
  await driver.wait(until.elementLocated(By.css('img.rotate-tile-image')), 15000);
  await clickWhenReady(driver, button('Move page 3 left'));
  await clickWhenReady(driver, button('Move page 2 left'));
  await clickWhenReady(driver, button('Rotate page 1'));
  await clickWhenReady(driver, button('Delete page 5'));
  await waitFor(() => textOnScreen(driver, '4 of 5 pages kept'), 'the kept count');
  await clickWhenReady(driver, button('Save changes'));
  await driver.wait(until.elementLocated(button('Memo.pdf, unsaved changes')), 15000);

  const saved = join(folder, 'organized.pdf');
  await app.invoke('automation_answer_dialog', { answer: saved });
  await clickWhenReady(driver, button('Save as…'));
  await waitFor(() => existsSync(saved), 'the save');
  await waitFor(() => textOnScreen(driver, 'Save as…'), 'the save button to settle');
  assert.deepEqual(pagesOf(saved), ['Charlie@90', 'Alpha@0', 'Bravo@0', 'Delta@0']);
});

test('batch: three files are stamped into a folder under names of their own', async () => {
  // A fresh window opens on the home screen, where batch lives.
  const home = await startApp();
  const { driver } = home;
  const a = makePdf(folder, 'Report', ['Report page']);
  mkdirSync(join(folder, 'other'));
  const b = makePdf(join(folder, 'other'), 'Report', ['Other report', 'Its second page']);
  const c = makePdf(folder, 'Letter', ['Letter page']);
  const out = join(folder, 'stamped');
  mkdirSync(out);

  await clickWhenReady(driver, By.xpath('//button[starts-with(normalize-space(.), "All tools")]'));
  await clickWhenReady(driver, toolCard('Batch process'));
  await home.invoke('automation_answer_dialog', { answer: [a, b, c] });
  await clickWhenReady(driver, button('Add PDFs'));
  await waitFor(() => textOnScreen(driver, '3 files selected.'), 'the file list');
  await clickWhenReady(driver, By.xpath('//option[normalize-space(.)="Stamp"]'));
  await home.invoke('automation_answer_dialog', { answer: out });
  await clickWhenReady(driver, button('Run on 3 files'));
  await waitFor(() => textOnScreen(driver, 'Processed 3 PDFs.'), 'the batch to finish', 30000);
  await home.stop();

  const outputs = ['Report (stamped).pdf', 'Report (stamped) (2).pdf', 'Letter (stamped).pdf'];
  const texts = outputs.map((name) =>
    execFileSync(pvpdf, ['text', join(out, name)], { encoding: 'utf8' }),
  );
  for (const text of texts) assert.match(text, /CONFIDENTIAL/);
  assert.match(texts[0], /Report page/);
  assert.match(texts[1], /Other report/);
  assert.match(texts[2], /Letter page/);
});
