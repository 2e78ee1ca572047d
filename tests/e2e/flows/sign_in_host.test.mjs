import assert from 'node:assert/strict';
import { test } from 'node:test';
import { recordEvents, startApp, waitFor } from '../harness.mjs';

// The host's half of a browser sign-in in the real app: the test plays the browser, fetching the
// listener's page and then calling back the way the page's script does.
test('the loopback listener serves the page and hands the whole callback address to the page', async () => {
  const app = await startApp();
  try {
    const events = await recordEvents(app.driver);
    const started = await app.invoke('start_auth_loopback');
    assert.ok(started.ok, started.error);
    const port = started.value;
    assert.equal(typeof port, 'number');

    const page = await fetch(`http://localhost:${port}/?code=c0de&state=st`);
    assert.equal(page.status, 200);
    assert.match(
      await page.text(),
      new RegExp(`<head><script>fetch\\("http://localhost:${port}/cb"`),
    );

    const address = `http://localhost:${port}/?code=c0de&state=st#session=1`;
    // The listener takes the callback and closes without answering it.
    await fetch(`http://localhost:${port}/cb`, { headers: { 'Full-Url': address } }).catch(
      () => {},
    );
    const delivered = await waitFor(
      async () => (await events()).find(([event]) => event === 'browser-auth-callback') ?? false,
      'the browser-auth-callback event',
      30000,
    );
    assert.deepEqual(delivered, ['browser-auth-callback', address]);
    await assert.rejects(fetch(`http://127.0.0.1:${port}/`));
  } finally {
    await app.stop();
  }
});

test('the session token stays in the credential store across a restart until cleared', async () => {
  let app = await startApp();
  try {
    assert.deepEqual(await app.invoke('token_store_set', { token: 'e2e-token' }), {
      ok: true,
      value: { kept: 'credential-store' },
    });
    await app.stop({ keepHome: true });
    app = await startApp({ home: app.home });
    assert.deepEqual(await app.invoke('token_store_get'), { ok: true, value: 'e2e-token' });
    assert.deepEqual(await app.invoke('token_store_clear'), { ok: true, value: null });
    assert.deepEqual(await app.invoke('token_store_get'), { ok: true, value: null });
  } finally {
    await app.stop();
  }
});
