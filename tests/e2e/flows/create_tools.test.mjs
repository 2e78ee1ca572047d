import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { APP, clickWhenReady, startApp } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-create-'));
const pvpdf = join(APP, '..', 'pvpdf');

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
// A button named by a line of text inside it (tool cards, the file drop area).
const toolCard = (name) => By.xpath(`//button[.//*[normalize-space(.)=${JSON.stringify(name)}]]`);

let app;
before(async () => {
  app = await startApp();
});
after(async () => app?.stop());

test('images become a new document, one page each, turned as asked', async () => {
  const { driver } = app;
  // Two pictures drawn by the engine itself from a small PDF; cwebp turns the second into WebP.
  const source = makePdf(folder, 'Pictures', ['First picture', 'Second picture']);
  execFileSync(pvpdf, ['render', source, '-w', '120', '-o', join(folder, 'picture-%d.png')]);
  const webp = join(folder, 'picture-2.webp');
  execFileSync('cwebp', ['-quiet', '-lossless', join(folder, 'picture-2.png'), '-o', webp]);
  const pictures = [join(folder, 'picture-1.png'), webp];

  // The home screen's tools view lists every tool, "Create" ones included.
  await clickWhenReady(driver, By.xpath('//button[starts-with(normalize-space(.), "All tools")]'));
  await clickWhenReady(driver, toolCard('Images to PDF'));
  await app.invoke('automation_answer_dialog', { answer: pictures });
  await clickWhenReady(driver, toolCard('Add images'));
  await driver.wait(until.elementLocated(button('Make PDF (2 images)')), 15000);
  await clickWhenReady(driver, By.xpath('(//button[@aria-label="Rotate"])[2]'));
  await clickWhenReady(driver, button('Make PDF (2 images)'));
  await driver.wait(
    until.elementLocated(By.xpath('//*[starts-with(@aria-label, "images.pdf")]')),
    20000,
  );

  const saved = join(folder, 'images.pdf');
  await app.invoke('automation_answer_dialog', { answer: saved });
  await clickWhenReady(driver, button('Save as…'));
  await driver.wait(async () => {
    try {
      return execFileSync(pvpdf, ['info', saved], { encoding: 'utf8' });
    } catch {
      return false;
    }
  }, 15000);
  const info = execFileSync(pvpdf, ['info', saved], { encoding: 'utf8' });
  assert.match(info, /pages: 2/);
  // Each page is as wide in points as its picture in pixels; the second is turned a quarter.
  assert.match(info, /page 1: 120\.00 x \d+\.00 pt/);
  assert.match(info, /page 2: \d+\.00 x 120\.00 pt/);
});
