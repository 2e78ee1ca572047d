// Starts the real app under WebKitWebDriver for end-to-end flows. Every session gets its own
// runtime, config and data folders, so flows never see each other's instance or settings.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { By, Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

export const APP = resolve(
  process.env.PV_APP ?? join(import.meta.dirname, '../../build/parvelo-pdf'),
);

export async function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
    server.on('error', fail);
  });
}

async function waitForPort(port, child, ms = 10000) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(100);
  }
  throw new Error('WebKitWebDriver did not start');
}

export async function waitFor(check, what, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** A running app driven through WebDriver, with the environment it was started in. */
export async function startApp({ env: extraEnv = {}, args = [], home: reuse } = {}) {
  // A restart passes the previous run's home, so settings and local storage carry over.
  const home = reuse ?? mkdtempSync(join(tmpdir(), 'pv-e2e-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_RUNTIME_DIR: join(home, 'run'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_STATE_HOME: join(home, 'state'),
    ...extraEnv,
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700, recursive: true });
  const port = await freePort();
  // The driver hands its own environment to the app it starts.
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  await waitForPort(port, driverProcess);
  const capabilities = new Capabilities();
  capabilities.set('webkitgtk:browserOptions', { binary: APP, args: ['--automation', ...args] });
  // No browserName: the driver starts whatever binary the options name.
  const driver = WebDriver.createSession(
    new Executor(new HttpClient(`http://127.0.0.1:${port}`)),
    capabilities,
  );
  await waitFor(
    () => driver.executeScript('return document.readyState === "complete" && !!window.__pvHost'),
    'the start page',
  );
  const socket = join(env.XDG_RUNTIME_DIR, 'com.parvelo.pdf.sock');
  return {
    driver,
    env,
    home,
    socket,
    /**
     * Calls a host command from the page; resolves {ok, value}, or {ok: false, error} with the
     * host's sentence and, for an engine failure, its `kind`.
     */
    async invoke(cmd, args = {}) {
      return driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         window.webkit.messageHandlers.pv.postMessage({cmd: arguments[0], args: arguments[1]})
           .then((value) => done({ok: true, value}),
                 (error) => {
                   // The host refuses with the JSON of {kind?, message}; WebKit's own failures are words.
                   const text = String(error && error.message !== undefined ? error.message : error);
                   let refusal;
                   try { refusal = JSON.parse(text); } catch { refusal = {message: text}; }
                   done(refusal.kind === undefined ? {ok: false, error: refusal.message}
                                                   : {ok: false, error: refusal.message, kind: refusal.kind});
                 });`,
        cmd,
        args,
      );
    },
    async stop({ keepHome = false } = {}) {
      try {
        await driver.quit();
      } catch {
        // the app may already have closed its window
      }
      // The app may take a moment to close its window (it lets the page finish writing its
      // settings first); ending the driver before then could take the app down with it.
      await waitFor(() => !existsSync(socket), 'the app to end', 10000).catch(() => {});
      if (driverProcess.exitCode === null && driverProcess.signalCode === null) {
        const driverEnded = new Promise((done) => driverProcess.once('exit', done));
        driverProcess.kill();
        await driverEnded;
      }
      if (keepHome) return;
      // Best effort: a web process that is still shutting down may write its cache a moment longer.
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
      } catch (error) {
        console.warn(`could not remove ${home}: ${error}`);
      }
    },
  };
}

/** Starts the app binary directly (a second launch) and resolves with its exit code. */
export function launchAgain(args, { env, cwd }) {
  return new Promise((done, fail) => {
    const child = spawn(APP, args, { env, cwd, stdio: 'ignore' });
    const timer = setTimeout(() => {
      child.kill();
      fail(new Error('the second launch did not end'));
    }, 15000);
    child.on('exit', (code) => {
      clearTimeout(timer);
      done(code);
    });
  });
}

/** Records host events delivered to the page from now on. */
export async function recordEvents(driver) {
  await driver.executeScript(`
    window.__recorded = [];
    // Wrapped once per page: a second recording must not count every event twice.
    const original = window.__pvHostEmit ?? (window.__pvHostEmit = window.__pvHost.emit);
    window.__pvHost.emit = (event, payload) => {
      window.__recorded.push([event, payload]);
      return original(event, payload);
    };`);
  return () => driver.executeScript('return window.__recorded');
}

/**
 * Clicks the element `locator` finds, finding it again when React replaced it between the find
 * and the click (the driver then reports it missing or stale), and trying again while a closing
 * dialog's backdrop still covers it.
 */
export async function clickWhenReady(driver, locator, ms = 10000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      await (await driver.findElement(locator)).click();
      return;
    } catch (error) {
      const retry = [
        'NoSuchElementError',
        'StaleElementReferenceError',
        'ElementClickInterceptedError',
      ].includes(error.name);
      if (!retry || Date.now() > deadline) throw error;
      await sleep(100);
    }
  }
}

/**
 * A button with a line of text `text` among others (a tool in the rail beside its icon's letter,
 * a drop area's label above its hint).
 */
export const buttonWithLine = (text) =>
  By.xpath(`//button[./span[normalize-space(.)=${JSON.stringify(text)}]]`);

/** An element named `name` by its accessible label, or a button by its text. */
export const byName = (name) =>
  By.xpath(
    `//*[@aria-label=${JSON.stringify(name)} or (self::button and normalize-space(.)=${JSON.stringify(name)})]`,
  );

export const textOnScreen = (driver, text) =>
  driver.executeScript('return document.body.innerText.includes(arguments[0])', text);

/** Saves the active document to `path` through the save dialog, and waits until it is written. */
export async function saveAs(app, path) {
  await app.invoke('automation_answer_dialog', { answer: path });
  await clickWhenReady(app.driver, byName('Save as…'));
  await waitFor(() => existsSync(path), 'the save');
  // The button reads "Saved ✓" for a moment; later saves find it by its own name again.
  await waitFor(() => textOnScreen(app.driver, 'Save as…'), 'the save button to settle');
  return path;
}
