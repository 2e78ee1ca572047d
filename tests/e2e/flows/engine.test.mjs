import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp } from '../harness.mjs';
import { encrypt, makePdf } from '../pdfs.mjs';

let app, plain, locked;

function makePdfs(folder) {
  const hello = makePdf(folder, 'hello', ['Hello invoice a.b world']);
  return { hello, secret: encrypt(folder, hello, 'user') };
}

before(async () => {
  app = await startApp();
  ({ hello: plain, secret: locked } = makePdfs(app.home));
});
after(async () => app?.stop());

const pngFromPage = (handle, page, width) =>
  app.driver.executeAsyncScript(
    `const [handle, page, width, done] = arguments;
     fetch('ipc://localhost/renderer_render?args=' + encodeURIComponent(JSON.stringify({handle, page, width})), {method: 'POST'})
       .then(async (r) => {
         if (!r.ok) return done({refusal: await r.json()});
         const bitmap = await createImageBitmap(await r.blob());
         done({type: r.headers.get('content-type'), width: bitmap.width, height: bitmap.height});
       }, (e) => done({refusal: {message: String(e)}}));`,
    handle,
    page,
    width,
  );

test('a PDF opens in the engine, renders at the asked width and is searched', async () => {
  const blob = (await app.invoke('blob_read_path', { path: plain })).value;
  const opened = await app.invoke('renderer_open', { id: blob.id, baseWidth: 600 });
  assert.equal(opened.ok, true, opened.error);
  assert.deepEqual(opened.value.sizes, [{ pages: 1, wPx: 600, hPx: 400, wPt: 300, hPt: 200 }]);
  assert.deepEqual(await pngFromPage(opened.value.handle, 0, 450), {
    type: 'image/png',
    width: 450,
    height: 300,
  });
  const found = await app.invoke('pdf_find_text', { id: blob.id, term: 'INVOICE' });
  assert.equal(found.value.length, 1);
  assert.equal(found.value[0].page, 0);
  assert.equal((await app.invoke('pdf_find_text', { id: blob.id, term: 'axb' })).value.length, 0);
  assert.deepEqual(await app.invoke('renderer_destroy', { handle: opened.value.handle }), {
    ok: true,
    value: null,
  });
  assert.equal((await pngFromPage(opened.value.handle, 0, 450)).refusal.kind, 'cancelled');
});

test('engine failures name their kind so the page can ask for a password', async () => {
  const blob = (await app.invoke('blob_read_path', { path: locked })).value;
  const cases = [
    [{}, 'password-needed'],
    [{ password: 'nope' }, 'password-wrong'],
  ];
  for (const [extra, expected] of cases) {
    const result = await app.invoke('renderer_open', { id: blob.id, baseWidth: 600, ...extra });
    assert.equal(result.ok, false);
    assert.equal(result.kind, expected, result.error);
  }
  const opened = await app.invoke('renderer_open', {
    id: blob.id,
    baseWidth: 600,
    password: 'user',
  });
  assert.equal(opened.ok, true, opened.error);
  const merged = await app.invoke('pdf_merge', { ids: [blob.id] });
  assert.equal(merged.kind, 'encrypted', merged.error);
});

test('page operations take blob ids and answer new blobs', async () => {
  const blob = (await app.invoke('blob_read_path', { path: plain })).value;
  const merged = (await app.invoke('pdf_merge', { ids: [blob.id, blob.id, blob.id] })).value;
  assert.notEqual(merged.id, blob.id);
  assert.deepEqual(await app.invoke('pdf_count_pages', { id: merged.id }), { ok: true, value: 3 });
  const reversed = (await app.invoke('pdf_extract_pages', { id: merged.id, indices: [2, 0] }))
    .value;
  assert.deepEqual(await app.invoke('pdf_count_pages', { id: reversed.id }), {
    ok: true,
    value: 2,
  });
  const out = join(app.home, 'two.pdf');
  await app.invoke('blob_write_path', { id: reversed.id, path: out });
  assert.equal(execFileSync('qpdf', ['--show-npages', out], { encoding: 'utf8' }).trim(), '2');
});
