// The viewer's figures on real manuals, measured end to end in the real app: launch to page 1,
// the main thread while a 5,347-page file opens, zooms and jumps, find against `pvpdf find`, and
// the memory of the app's processes while a manual is read through and while 12 tabs are open.
// Prints medians; a benchmark, not a test: nothing here passes or fails on a figure.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { APP, clickWhenReady, launchAgain, startApp, waitFor } from '../harness.mjs';
import { button, indicator, installStallProbe, pageShown, takeStall } from '../viewerProbes.mjs';
import { sampleMemory } from './memory.mjs';

const data = resolve(
  process.env.PV_BENCH_DATA ?? join(import.meta.dirname, '../../../build/bench-data'),
);
const pvpdf = join(APP, '../pvpdf');
const runs = Number(process.env.BENCH_RUNS ?? 5);
// BENCH_ONLY=launch|scale|memory runs one part.
const wanted = (part) => !process.env.BENCH_ONLY || process.env.BENCH_ONLY === part;
// Rendered pages go to memory where possible: the disk is noisier than the work measured.
const out = mkdtempSync(join(existsSync('/dev/shm') ? '/dev/shm' : tmpdir(), 'pv-bench-'));
process.on('exit', () => rmSync(out, { recursive: true, force: true }));

// Page counts of the manuals the viewer was found wanting on, built from distinct real pages.
function build(name, pages) {
  const path = join(data, name);
  if (!existsSync(path)) execFileSync('qpdf', ['--empty', '--pages', ...pages, '--', path]);
  return path;
}
const manual = build('manual1321.pdf', [
  ...['octave.pdf', 'r-intro.pdf'].flatMap((p) => [join(data, p), '1-z']),
  join(data, 'r-exts.pdf'),
  '1-50',
]);
const long = build('long5347.pdf', [
  ...['refman.pdf', 'octave.pdf', 'r-exts.pdf', 'r-intro.pdf'].flatMap((p) => [
    join(data, p),
    '1-z',
  ]),
  join(data, 'refman.pdf'),
  '1-1425',
]);
const tabFiles = [
  'a500.pdf',
  'b500.pdf',
  'doc1000.pdf',
  'octave.pdf',
  'r-exts.pdf',
  'r-intro.pdf',
  'refman.pdf',
  'text100.pdf',
  'manual1321.pdf',
  'a500.pdf',
  'b500.pdf',
  'r-exts.pdf',
].map((f) => join(data, f));

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const seconds = (run) => {
  const start = performance.now();
  const result = spawnSync(run[0], run.slice(1), { stdio: 'ignore' });
  if (result.status !== 0) throw new Error(`failed: ${run.join(' ')}`);
  return (performance.now() - start) / 1000;
};
const fmt = (value) => value.toFixed(3);

// Until the start screen is shown for an empty start, until page 1 is for a launch file; asked
// every 10 ms, as the harness's 100 ms polling would add more than the work measured here.
async function launchToFirstPage(args) {
  const start = performance.now();
  const app = await startApp({ args });
  try {
    const shown = args.length
      ? () => pageShown(app.driver, 1)
      : () => app.driver.executeScript("return !!document.querySelector('.home-main')");
    for (const deadline = start + 120000; !(await shown());) {
      if (performance.now() > deadline) throw new Error('the app did not show its first screen');
      await new Promise((settle) => setTimeout(settle, 10));
    }
    return (performance.now() - start) / 1000;
  } finally {
    await app.stop();
  }
}

// Each line is printed as soon as it is measured.
const report = { push: (line) => console.log(line) };
console.log(
  `${'job'.padEnd(44)} ${'app'.padStart(9)} ${'peer'.padStart(9)}  ${'peer'.padEnd(28)} ratio`,
);
const row = (job, ours, peer, peerName) =>
  report.push(
    `${job.padEnd(44)} ${fmt(ours).padStart(8)}s ${fmt(peer).padStart(8)}s  ${peerName.padEnd(28)} ${(ours / peer).toFixed(2)}`,
  );

// 1. Launch with a 1,321-page manual until page 1 shows, against an empty start plus rendering
// page 1 alone.
if (wanted('launch')) {
  const empty = [];
  const launched = [];
  const render = [];
  for (let i = 0; i < runs; i += 1) {
    empty.push(await launchToFirstPage([]));
    launched.push(await launchToFirstPage([manual]));
    render.push(seconds([pvpdf, 'render', manual, '-p', '1', '-o', join(out, 'page.png')]));
  }
  row(
    'launch 1,321 pages → page 1',
    median(launched),
    median(empty) + median(render),
    'empty start + pvpdf render -p 1',
  );
}

// 2. The 5,347-page file: stalls while it opens, zooms and jumps to 77 %; the landed page against
// rendering it alone. 3. Find on the 1,321-page manual against pvpdf find.
if (wanted('scale')) {
  const stalls = { open: [], zoom: [], jump: [] };
  const jumpRender = [];
  const landedPages = [];
  const aloneRender = [];
  const findApp = [];
  const findCli = [];
  const term = 'quantile';
  for (let i = 0; i < runs; i += 1) {
    const app = await startApp();
    try {
      const { driver } = app;
      await installStallProbe(driver);
      // The app's own start-up is not the open being measured: wait until the home screen has
      // gone a second without a stall, then count from the hand-over of the file.
      await waitFor(
        async () => {
          await new Promise((settle) => setTimeout(settle, 1000));
          return (await takeStall(driver)) < 50;
        },
        'an idle home screen',
        60000,
      );
      await launchAgain([long], { env: app.env, cwd: data });
      await waitFor(async () => (await indicator(driver)) === '1 / 5347', 'the page count', 120000);
      await waitFor(() => pageShown(driver, 1), 'page 1', 120000);
      stalls.open.push(await takeStall(driver));
      for (const zoom of ['Zoom in', 'Zoom in', 'Zoom out'])
        await clickWhenReady(driver, button(zoom));
      await waitFor(() => pageShown(driver, 1), 'page 1 after zooming', 120000);
      stalls.zoom.push(await takeStall(driver));
      // Timed inside the page from the scroll to the landed page's picture: polling from here
      // would add a WebDriver round trip and a poll interval to a figure of about 100 ms.
      await driver.manage().setTimeouts({ script: 130000 });
      const { landed, ms } = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const viewer = document.querySelector('.page-viewer');
        const start = performance.now();
        viewer.scrollTop = 0.77 * (viewer.scrollHeight - viewer.clientHeight);
        const check = () => {
          const text = document.querySelector('.page-indicator')?.textContent ?? '';
          const page = Number(text.split(' / ')[0]);
          const img = page > 3000 &&
            document.querySelector('img.page-slot-image[alt="Page ' + page + '"]');
          if (img && img.complete && img.naturalWidth > 0) {
            done({ landed: page, ms: performance.now() - start });
          } else if (performance.now() - start > 120000) {
            done({ landed: page, ms: null });
          } else {
            setTimeout(check, 4);
          }
        };
        check();`);
      if (ms === null) throw new Error(`page ${landed} was not shown after the jump`);
      jumpRender.push(ms / 1000);
      stalls.jump.push(await takeStall(driver));
      landedPages.push(landed);

      await launchAgain([manual], { env: app.env, cwd: data });
      await waitFor(async () => (await indicator(driver)) === '1 / 1321', 'the manual', 120000);
      const field = await waitFor(
        async () => {
          await driver.findElement(By.css('body')).sendKeys(Key.chord(Key.CONTROL, 'f'));
          return (await driver.findElements(By.css('input[aria-label="Find in document"]')))[0];
        },
        'the find bar',
        15000,
      );
      // Timed inside the page from the last keystroke to the count, like the jump: the typing
      // and the polling from here are not the app's.
      await driver.executeScript(`
        const field = document.querySelector('input[aria-label="Find in document"]');
        const count = document.querySelector('[role="search"] [aria-live]');
        const timing = (window.__pvFind = { typed: 0, counted: 0 });
        field.addEventListener('input', () => (timing.typed = performance.now()));
        new MutationObserver((_, observer) => {
          if (!/\\d+ \\/ \\d+/.test(count.textContent)) return;
          timing.counted = performance.now();
          observer.disconnect();
        }).observe(count, { childList: true, characterData: true, subtree: true });`);
      await field.sendKeys(term);
      const found = await waitFor(
        () =>
          driver.executeScript(
            'const t = window.__pvFind; return t.counted && t.counted - t.typed;',
          ),
        'the find count',
        120000,
      );
      findApp.push(found / 1000);
    } finally {
      await app.stop();
    }
    // The command-line peers run alone, with the app gone: they are the figures "alone" means.
    const page = String(landedPages.at(-1));
    aloneRender.push(seconds([pvpdf, 'render', long, '-p', page, '-o', join(out, 'page.png')]));
    findCli.push(seconds([pvpdf, 'find', manual, term]));
  }
  report.push(
    `longest main-thread stall, 5,347 pages (ms, median): open ${fmt(median(stalls.open))}, zoom ${fmt(median(stalls.zoom))}, jump ${fmt(median(stalls.jump))}`,
  );
  row(
    'jump to 77 % of 5,347 pages → page shown',
    median(jumpRender),
    median(aloneRender),
    'pvpdf render of that page',
  );
  row('find in 1,321 pages', median(findApp), median(findCli), 'pvpdf find');
}

// 4. Memory: the manual read end to end, then 12 tabs of real manuals, each visited.
if (wanted('memory')) {
  const app = await startApp({ args: [manual] });
  try {
    const { driver } = app;
    await waitFor(() => pageShown(driver, 1), 'page 1', 120000);
    const peak = sampleMemory(app.home);
    // A viewport at a time to the end, each time until the page under the view has rendered.
    for (;;) {
      const moved = await driver.executeScript(`
        const viewer = document.querySelector('.page-viewer');
        const before = viewer.scrollTop;
        viewer.scrollTop += viewer.clientHeight;
        return viewer.scrollTop !== before;`);
      if (!moved) break;
      // The indicator follows the scroll a frame later; until then it names a page still shown.
      await waitFor(
        async () => {
          const page = Number((await indicator(driver)).split(' / ')[0]);
          return page > 0 && (await pageShown(driver, page));
        },
        'the page under the view',
        60000,
      );
    }
    report.push(
      `peak memory, 1,321 pages read through: ${fmt(peak())} MB (PSS of the app and its web processes: ${peak.parts()})`,
    );
  } finally {
    await app.stop();
  }
}
if (wanted('memory')) {
  const app = await startApp({ args: [tabFiles[0]] });
  try {
    const { driver } = app;
    const peak = sampleMemory(app.home);
    for (const file of tabFiles.slice(1)) await launchAgain([file], { env: app.env, cwd: data });
    const tabs = By.css('[aria-label="Home and open documents"] [role="tab"]');
    await waitFor(
      async () => (await driver.findElements(tabs)).length === 13,
      '12 documents',
      120000,
    );
    for (let index = 1; index <= 12; index += 1) {
      const tab = (await driver.findElements(tabs))[index];
      await driver.executeScript(
        "arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })",
        tab,
      );
      await tab.click();
      await waitFor(() => pageShown(driver, 1), `page 1 of tab ${index}`, 120000);
    }
    report.push(`peak memory, 12 tabs of real manuals: ${fmt(peak())} MB (${peak.parts()})`);
  } finally {
    await app.stop();
  }
}
