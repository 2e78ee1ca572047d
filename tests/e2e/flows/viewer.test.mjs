import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { clickWhenReady, launchAgain, startApp, waitFor } from '../harness.mjs';
import { button, indicator, installStallProbe, pageShown, takeStall } from '../viewerProbes.mjs';
import { makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-long-'));
// 3,000 pages: a ten-page file repeated 300 times by qpdf.
const tenPages = makePdf(
  folder,
  'ten',
  Array.from({ length: 10 }, (_, i) => `Section ${i + 1}`),
);
const longPdf = join(folder, 'manual.pdf');
execFileSync('qpdf', [
  '--empty',
  '--pages',
  ...Array.from({ length: 300 }, () => [tenPages, '1-z']).flat(),
  '--',
  longPdf,
]);

test('a 3,000-page file opens, zooms and jumps with only the pages near the view in the page', async () => {
  const app = await startApp();
  try {
    const { driver } = app;
    await installStallProbe(driver);
    await launchAgain([longPdf], { env: app.env, cwd: folder });
    await waitFor(async () => (await indicator(driver)) === '1 / 3000', 'the page count', 60000);
    await waitFor(() => pageShown(driver, 1), 'page 1', 60000);
    const stalls = { open: await takeStall(driver) };

    const counts = await driver.executeScript(`return {
      slots: document.querySelectorAll('.page-slot').length,
      thumbnails: document.querySelectorAll('.thumbnail').length,
      elements: document.querySelectorAll('*').length,
    }`);
    assert.ok(counts.slots <= 10, `${counts.slots} page slots`);
    assert.ok(counts.thumbnails <= 20, `${counts.thumbnails} thumbnails`);

    // Halfway down page 3 before zooming: the indicator keeps page 3 through zooms both ways.
    await driver.executeScript(`
      const viewer = document.querySelector('.page-viewer');
      const slot = document.querySelector('.page-slot[data-page-index="2"]');
      viewer.scrollTop = slot.offsetTop + slot.offsetHeight / 2;`);
    await waitFor(async () => (await indicator(driver)) === '3 / 3000', 'page 3', 10000);
    for (const zoom of ['Zoom in', 'Zoom in', 'Zoom out']) {
      await clickWhenReady(driver, button(zoom));
      await waitFor(async () => (await indicator(driver)) === '3 / 3000', `page 3 after ${zoom}`);
    }
    stalls.zoom = await takeStall(driver);

    // A jump to 77 % of the column lands on its page, which renders.
    await driver.executeScript(`
      const viewer = document.querySelector('.page-viewer');
      viewer.scrollTop = 0.77 * (viewer.scrollHeight - viewer.clientHeight);`);
    const landed = await waitFor(
      async () => {
        const text = await indicator(driver);
        const page = Number(text.split(' / ')[0]);
        return page > 2000 ? page : null;
      },
      'the page at 77 %',
      10000,
    );
    await waitFor(() => pageShown(driver, landed), `page ${landed}`, 60000);
    stalls.jump = await takeStall(driver);
    const current = await driver.executeScript(
      'return document.querySelector(\'.thumbnail[aria-current="page"]\')?.title ?? null',
    );
    assert.equal(current, `Page ${landed}`);
    // Figures for the report, not a pass mark: timing belongs to the benchmarks.
    console.log(
      `longest main-thread stall (ms): ${JSON.stringify(stalls)}; ${JSON.stringify(counts)}`,
    );
  } finally {
    await app.stop();
  }
});

test('twelve tabs can each be clicked, and “+” stays in reach', async () => {
  const app = await startApp({ args: [tenPages] });
  try {
    const { driver } = app;
    await driver.wait(until.elementLocated(button('ten.pdf')), 20000);
    for (let i = 1; i < 12; i += 1) await launchAgain([tenPages], { env: app.env, cwd: folder });
    const tabs = By.css('[aria-label="Home and open documents"] [role="tab"]');
    await waitFor(
      async () => (await driver.findElements(tabs)).length === 13,
      '12 documents',
      60000,
    );
    // Real clicks, oldest tab first: each lands on its tab, not on the strip.
    const count = (await driver.findElements(tabs)).length;
    for (let index = count - 1; index >= 1; index -= 1) {
      const tab = (await driver.findElements(tabs))[index];
      await driver.executeScript(
        "arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })",
        tab,
      );
      await tab.click();
      await waitFor(
        async () => (await tab.getAttribute('aria-selected')) === 'true',
        `tab ${index} selected`,
      );
    }
    await (await driver.findElement(By.css('button[title="Add a document"]'))).click();
    await waitFor(
      async () =>
        (await driver
          .findElement(By.css('[aria-label="Home and open documents"] [aria-label="Home"]'))
          .getAttribute('aria-selected')) === 'true',
      'the home screen',
    );
  } finally {
    await app.stop();
  }
});
