import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { APP, clickWhenReady, startApp, waitFor } from '../harness.mjs';
import { makePdf, rotated } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-markup-'));
const pvpdf = join(APP, '..', 'pvpdf');

const button = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );
const overlayOf = (page) => `.page-slot[data-page-index="${page}"] .markup-overlay`;

/**
 * Scrolls the point (nx, ny) of a page's overlay to the middle of the viewer and answers where it
 * is in the window. Pages far from the view have no slot yet: the view moves down until it has.
 */
async function pointOnPage(driver, page, nx, ny) {
  return waitFor(
    () =>
      driver.executeScript(
        `const [selector, nx, ny] = arguments;
         const viewer = document.querySelector('.page-viewer');
         const overlay = document.querySelector(selector);
         if (!overlay) { viewer.scrollTop += viewer.clientHeight / 2; return null; }
         const box = overlay.getBoundingClientRect();
         const frame = viewer.getBoundingClientRect();
         const y = box.top + ny * box.height;
         const shift = y - (frame.top + frame.height / 2);
         if (Math.abs(shift) > 2 && viewer.scrollTop + shift >= 0 &&
             viewer.scrollTop + shift <= viewer.scrollHeight - viewer.clientHeight) {
           viewer.scrollTop += shift;
           return null;
         }
         return { x: Math.round(box.left + nx * box.width), y: Math.round(y) };`,
        overlayOf(page),
        nx,
        ny,
      ),
    `page ${page + 1} in view`,
  );
}

async function press(driver, at, path = []) {
  let actions = driver
    .actions({ async: true })
    .move({ origin: 'viewport', ...at })
    .press();
  for (const point of path) actions = actions.move({ origin: 'viewport', ...point, duration: 20 });
  await actions.release().perform();
}

/** Drags on a page from one fraction of it to another, through a few points on the way. */
async function dragOnPage(driver, page, from, to) {
  const start = await pointOnPage(driver, page, ...from);
  const box = await driver.executeScript(
    'const b = document.querySelector(arguments[0]).getBoundingClientRect(); return {w: b.width, h: b.height};',
    overlayOf(page),
  );
  const dx = (to[0] - from[0]) * box.w;
  const dy = (to[1] - from[1]) * box.h;
  const path = [0.3, 0.7, 1].map((t) => ({
    x: Math.round(start.x + dx * t),
    y: Math.round(start.y + dy * t),
  }));
  await press(driver, start, path);
}

/** Saves the open document through the save dialog. */
async function saveAs(app, name) {
  const path = join(folder, name);
  await app.invoke('automation_answer_dialog', { answer: path });
  await clickWhenReady(app.driver, button('Save as…'));
  await waitFor(() => existsSync(path), 'the save');
  await waitFor(
    () => app.driver.executeScript('return document.body.innerText.includes("Save as…")'),
    'the save button to settle',
  );
  return path;
}

/** Waits until the editor has saved and closed, leaving the plain view. */
async function editorClosed(driver) {
  await waitFor(
    // Counted in the page: element handles of a view being torn down can go stale mid-lookup.
    () => driver.executeScript("return document.querySelectorAll('.markup-editor').length === 0"),
    'the editor to save and close',
    30000,
  );
}

let renders = 0;

/** One page drawn by mutool at 72 dpi, as the viewer shows it: its RGB pixels. */
function renderPage(pdf, page) {
  renders += 1;
  const out = join(folder, `render-${renders}.pnm`);
  execFileSync('mutool', ['draw', '-q', '-r', '72', '-c', 'rgb', '-o', out, pdf, String(page)]);
  const data = readFileSync(out);
  // A P6 header: magic, width, height, maximum value, each followed by one white-space byte.
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(data[at]))) at += 1;
    let field = '';
    while (!/\s/.test(String.fromCharCode(data[at]))) field += String.fromCharCode(data[at++]);
    fields.push(field);
  }
  at += 1;
  const [, width, height] = fields.map(Number);
  const pixel = (x, y) => {
    const i = at + (y * width + x) * 3;
    return [data[i], data[i + 1], data[i + 2]];
  };
  return { width, height, pixel };
}

describe('the markup editor on a memo', () => {
  const memo = makePdf(folder, 'Memo', ['First page', 'Second page', 'Third page']);
  let app;
  before(async () => {
    app = await startApp({ args: [memo] });
    await app.driver.wait(until.elementLocated(button('Save as…')), 15000);
  });
  after(async () => app?.stop());

  test('a text and a highlight are added to a page and saved into it', async () => {
    const { driver } = app;
    await clickWhenReady(driver, button('Edit PDF'));
    await driver.wait(until.elementLocated(By.css(overlayOf(0))), 10000);
    await press(driver, await pointOnPage(driver, 0, 0.5, 0.75));
    const field = await driver.wait(until.elementLocated(By.css('.markup-text')), 5000);
    await field.sendKeys('Approved by Ada');
    await clickWhenReady(driver, button('Highlight'));
    // Over "First page": the text's baseline is 80 pt from the top of the 200 pt page.
    await dragOnPage(driver, 0, [0.08, 0.28], [0.5, 0.42]);
    await driver.wait(until.elementLocated(By.css(`${overlayOf(0)} rect[data-item]`)), 5000);
    await clickWhenReady(driver, button('Save changes'));
    await editorClosed(driver);

    const saved = await saveAs(app, 'approved.pdf');
    const text = execFileSync(pvpdf, ['text', saved], { encoding: 'utf8' });
    assert.match(text, /Approved by Ada/);
    assert.match(text, /First page/);
    // The highlight's yellow at 0.35 over white paper, where the band was drawn.
    const page = renderPage(saved, 1);
    const [r, g, b] = page.pixel(Math.round(0.45 * page.width), Math.round(0.3 * page.height));
    assert.ok(r > 240 && g > 225 && b < 215, `highlight pixel ${[r, g, b]}`);
  });

  test('a word on page 2 is redacted for good, and page 1 keeps its text', async () => {
    const { driver } = app;
    await clickWhenReady(driver, button('Redact PDF'));
    await driver.wait(until.elementLocated(button('Apply redactions')), 10000);
    // "Second page" sits from 30 pt right and 80 pt down on the 300 × 200 pt page.
    await dragOnPage(driver, 1, [0.05, 0.25], [0.95, 0.5]);
    await driver.wait(until.elementLocated(By.css(`${overlayOf(1)} .markup-box`)), 5000);
    await clickWhenReady(driver, button('Apply redactions'));
    await editorClosed(driver);

    const saved = await saveAs(app, 'redacted.pdf');
    const text = execFileSync(pvpdf, ['text', saved], { encoding: 'utf8' });
    assert.doesNotMatch(text, /Second/);
    assert.match(text, /First page/);
    assert.match(text, /Approved by Ada/);
    assert.match(text, /Third page/);
  });
});

describe('signing a rotated page', () => {
  const landscape = makePdf(folder, 'Form', ['Sign below']);
  const turned = rotated(folder, landscape, 90);
  let app;
  before(async () => {
    app = await startApp({ args: [turned] });
    await app.driver.wait(until.elementLocated(button('Save as…')), 15000);
  });
  after(async () => app?.stop());

  test('a drawn signature lands where it was placed on the page as shown', async () => {
    const { driver } = app;
    await clickWhenReady(driver, button('Fill & sign'));
    const pad = await driver.wait(until.elementLocated(By.css('.signature-canvas')), 10000);
    await driver.executeScript('arguments[0].scrollIntoView({block: "center"})', pad);
    const box = await driver.executeScript(
      'const b = arguments[0].getBoundingClientRect(); return {x: b.left, y: b.top, w: b.width, h: b.height};',
      pad,
    );
    // A zigzag across the middle of the pad, from 60 to 460 of its 520 pixels.
    const at = (px, py) => ({
      x: Math.round(box.x + (px / 520) * box.w),
      y: Math.round(box.y + (py / 200) * box.h),
    });
    await press(driver, at(60, 100), [at(160, 60), at(260, 140), at(360, 60), at(460, 100)]);
    // Drawing stores the signature for next time.
    await waitFor(async () => {
      const settings = await app.invoke('config_get');
      return settings.ok && String(settings.value).includes('data:image/png');
    }, 'the signature to be stored');

    await press(driver, await pointOnPage(driver, 0, 0.5, 0.6));
    await driver.wait(until.elementLocated(By.css('.markup-image')), 5000);
    await clickWhenReady(driver, button('Save changes'));
    await editorClosed(driver);
    const saved = await saveAs(app, 'signed.pdf');

    // The page shows 200 × 300 pt upright. The signature's rectangle starts at (0.5, 0.6) of it,
    // 0.26 of the width wide and 0.42 of that high; the strokes fill its middle.
    const before = renderPage(turned, 1);
    const after = renderPage(saved, 1);
    assert.deepEqual([after.width, after.height], [200, 300]);
    let [left, top, right, bottom] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let y = 0; y < after.height; y += 1) {
      for (let x = 0; x < after.width; x += 1) {
        const a = after.pixel(x, y);
        const b = before.pixel(x, y);
        if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) < 60) continue;
        [left, top, right, bottom] = [
          Math.min(left, x),
          Math.min(top, y),
          Math.max(right, x),
          Math.max(bottom, y),
        ];
      }
    }
    const rect = { x: 100, y: 180, w: 52, h: 52 * 0.42 };
    const found = `changed pixels ${[left, top, right, bottom]}`;
    assert.ok(left >= rect.x - 2 && right <= rect.x + rect.w + 2, found);
    assert.ok(top >= rect.y - 2 && bottom <= rect.y + rect.h + 2, found);
    // The strokes span 60…460 of the pad's 520 pixels across.
    assert.ok(Math.abs((left + right) / 2 - (rect.x + rect.w / 2)) <= 4, found);
    assert.ok(right - left >= rect.w * 0.6, found);
  });
});
