// Times Scan to PDF's clean-up of 12-megapixel photos in the real app's web view: the UI's own
// cleanScan source, run on the page's canvas in each look, per photo from decode to encoded page.
// The cleaned pages are written to PV_BENCH_DATA/cleaned-LOOK for bench-compare.sh, which times
// building the PDF from them. Prints medians; a benchmark, not a test.
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { startApp } from '../harness.mjs';
import { sampleMemory } from './memory.mjs';

const data = resolve(
  process.env.PV_BENCH_DATA ?? join(import.meta.dirname, '../../../build/bench-data'),
);
const ui = join(import.meta.dirname, '../../../ui');
const photos = readdirSync(join(data, 'photos'))
  .filter((name) => name.endsWith('.jpg'))
  .sort()
  .slice(0, Number(process.env.BENCH_PHOTOS ?? 20))
  .map((name) => join(data, 'photos', name));

// The module has no imports: TypeScript's own transpiler turns it into a script for the page.
const ts = createRequire(join(ui, 'package.json'))('typescript');
const source = readFileSync(join(ui, 'src/pdfops/scan/cleanScan.ts'), 'utf8');
const script = ts
  .transpileModule(source, { compilerOptions: { target: ts.ScriptTarget.ES2022 } })
  .outputText.replace(/^export /gm, '');
const install = `window.__pvCleanScan = (() => { ${script}; return cleanScan; })();`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const app = await startApp();
try {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 300000 });
  await driver.executeScript(install);
  const peak = sampleMemory(app.home);
  console.log(`clean-up in the web view (cleanScan on its canvas), ${photos.length} photos:`);
  for (const look of ['colour', 'grey', 'bw']) {
    const folder = join(data, `cleaned-${look}`);
    mkdirSync(folder, { recursive: true });
    const times = [];
    for (const photo of photos) {
      const stem = photo.replace(/^.*\/|\.jpg$/g, '');
      const out = join(folder, `${stem}.${look === 'bw' ? 'png' : 'jpg'}`);
      // The photo is read before the clock starts, as the page holds the dropped file already.
      const result = await driver.executeAsyncScript(
        `const [path, look, out, done] = arguments;
         const ipc = (cmd, args, body) =>
           fetch('ipc://localhost/' + cmd + '?args=' + encodeURIComponent(JSON.stringify(args)),
                 { method: 'POST', body });
         (async () => {
           const file = new Blob([await (await ipc('read_file', { path })).arrayBuffer()],
                                 { type: 'image/jpeg' });
           const start = performance.now();
           const cleaned = await window.__pvCleanScan(file, look);
           const ms = performance.now() - start;
           // As the app hands pages to the host: a Blob body does not reach the ipc scheme.
           await ipc('write_file', { path: out }, new Uint8Array(await cleaned.blob.arrayBuffer()));
           done({ ms, width: cleaned.width, height: cleaned.height });
         })().catch((error) => done({ error: String(error) }));`,
        photo,
        look,
        out,
      );
      if (result.error) throw new Error(`${look} ${photo}: ${result.error}`);
      times.push(result.ms);
    }
    console.log(
      `  ${look.padEnd(6)} median ${median(times).toFixed(0)} ms per photo ` +
        `(min ${Math.min(...times).toFixed(0)}, max ${Math.max(...times).toFixed(0)})`,
    );
  }
  console.log(`  peak memory of the app and its web processes: ${peak().toFixed(0)} MB (PSS)`);
} finally {
  await app.stop();
}
