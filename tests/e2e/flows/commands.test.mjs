import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { startApp, waitFor } from '../harness.mjs';

// The project's version, set once in the top CMakeLists.txt.
const version = /project\(parvelo_pdf VERSION ([0-9.]+)/.exec(
  readFileSync(join(import.meta.dirname, '../../../CMakeLists.txt'), 'utf8'),
)[1];

let app;
before(async () => {
  app = await startApp();
});
after(async () => app?.stop());

// fetch through the bytes channel from the page; bodies travel as arrays of byte values.
const ipc = (cmd, args, body) =>
  app.driver.executeAsyncScript(
    `const [cmd, args, body, done] = arguments;
     fetch('ipc://localhost/' + cmd + '?args=' + encodeURIComponent(JSON.stringify(args)),
           {method: 'POST', body: body ? new Uint8Array(body) : undefined})
       .then(async (r) => done({status: r.status, type: r.headers.get('content-type'),
                                bytes: Array.from(new Uint8Array(await r.arrayBuffer()))}),
             (e) => done({error: String(e)}));`,
    cmd,
    args,
    body ?? null,
  );
const text = (bytes) => Buffer.from(bytes).toString('utf8');

test('JSON commands answer results and their plain sentences', async () => {
  assert.deepEqual(await app.invoke('app_build'), {
    ok: true,
    value: `v${version} · 3e78343 (2026-10-28)`,
  });
  assert.deepEqual(await app.invoke('config_get'), { ok: true, value: '{}' });
  assert.deepEqual(await app.invoke('config_set', { data: '{"railOpen":false}' }), {
    ok: true,
    value: null,
  });
  assert.equal(
    readFileSync(join(app.env.XDG_CONFIG_HOME, 'com.parvelo.pdf', 'client.json'), 'utf8'),
    '{"railOpen":false}',
  );
  assert.deepEqual(await app.invoke('open_url', { url: 'HTTPS://example.com' }), {
    ok: false,
    error: 'invalid url',
  });
  assert.deepEqual(await app.invoke('startup_file'), { ok: true, value: null });
  const badArgs = await app.invoke('read_file', { path: 42 });
  assert.equal(badArgs.ok, false);
  assert.match(badArgs.error, /^invalid args for command read_file/);
});

test('commands outside the permission set are unknown', async () => {
  for (const name of [
    'window_show',
    'window_hide',
    'window_set_focus',
    'app_quit',
    'automation_answer_dialog_x',
  ]) {
    assert.deepEqual(await app.invoke(name), { ok: false, error: `unknown command ${name}` });
  }
});

test('bytes travel through ipc with their content type and the page origin allowed', async () => {
  const file = join(app.home, 'a.pdf');
  writeFileSync(file, '%PDF-1.7 test');
  const read = await ipc('read_file', { path: file });
  assert.equal(read.status, 200);
  assert.equal(read.type, 'application/octet-stream');
  assert.equal(text(read.bytes), '%PDF-1.7 test');

  const missing = await ipc('read_file', { path: join(app.home, 'missing.pdf') });
  assert.equal(missing.status, 400);
  assert.equal(missing.type, 'application/json');
  assert.deepEqual(JSON.parse(text(missing.bytes)), { message: 'Could not read the file.' });

  const out = join(app.home, 'out.pdf');
  const written = await ipc('write_file', { path: out }, [...Buffer.from('raw body')]);
  assert.equal(written.status, 200);
  assert.equal(readFileSync(out, 'utf8'), 'raw body');
});

test('a PDF read into a blob can be fetched and written without its bytes crossing as JSON', async () => {
  const file = join(app.home, 'doc.pdf');
  writeFileSync(file, '%PDF-1.4 blob');
  const opened = await app.invoke('blob_read_path', { path: file });
  assert.deepEqual(opened.value.size, 13);
  const fetched = await ipc('blob_get', { id: opened.value.id });
  assert.equal(text(fetched.bytes), '%PDF-1.4 blob');
  const copy = join(app.home, 'copy.pdf');
  assert.deepEqual(await app.invoke('blob_write_path', { id: opened.value.id, path: copy }), {
    ok: true,
    value: null,
  });
  assert.equal(readFileSync(copy, 'utf8'), '%PDF-1.4 blob');
  await app.invoke('blob_release', { id: opened.value.id });
  assert.equal((await ipc('blob_get', { id: opened.value.id })).status, 400);
});

// A reload (as after a crash of the page's process) starts a page that holds no blob: the host
// frees every version the old page held.
test('a reloaded page starts with every earlier blob released', async () => {
  const file = join(app.home, 'held.pdf');
  writeFileSync(file, '%PDF-1.4 held');
  const held = await app.invoke('blob_read_path', { path: file });
  assert.equal((await ipc('blob_get', { id: held.value.id })).status, 200);
  await app.driver.navigate().refresh();
  await waitFor(
    () =>
      app.driver.executeScript('return document.readyState === "complete" && !!window.__pvHost'),
    'the reloaded page',
  );
  assert.equal((await ipc('blob_get', { id: held.value.id })).status, 400);
  // The new page's own blobs work as before.
  const fresh = await app.invoke('blob_read_path', { path: file });
  assert.equal(text((await ipc('blob_get', { id: fresh.value.id })).bytes), '%PDF-1.4 held');
});
