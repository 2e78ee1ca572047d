import assert from 'node:assert/strict';
import { test } from 'node:test';
import { startApp } from '../harness.mjs';

// A slow command (find on a long manual) can answer long after it was asked. WebKit releases the
// context of incoming messages after some quiet seconds; an answer built there then crashed the
// app once other messages had arrived meanwhile.
test('a late answer arrives after a quiet spell with other calls in between, and the app lives on', async () => {
  const app = await startApp();
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 60000 });
    // All in the page: WebDriver runs one script at a time, so the calls in between must not
    // wait for the late answer's script to end. The quiet spell is the condition under test,
    // so this one waits on the clock.
    const answers = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const call = (cmd, args = {}) => window.webkit.messageHandlers.pv.postMessage({ cmd, args });
      const late = call('automation_answer_later', { ms: 16000 });
      setTimeout(async () => {
        try {
          const between = await Promise.all([call('app_version'), call('launch_files_take')]);
          done({ between, late: await late });
        } catch (error) {
          done({ error: String(error) });
        }
      }, 12000);`);
    assert.equal(answers.error, undefined);
    assert.equal(typeof answers.between[0], 'string');
    assert.deepEqual(answers.between[1], []);
    assert.equal(answers.late, null);
    assert.equal(typeof (await app.invoke('app_version')).value, 'string');
  } finally {
    await app.stop();
  }
});
