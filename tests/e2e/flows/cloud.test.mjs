// The cloud features in the real app against a real pvserver: sign-in in its three ways, the
// session across a restart, server tools, asking a document and opening a drive file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By } from 'selenium-webdriver';
import { byName, clickWhenReady, startApp, textOnScreen, waitFor } from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';
import { fakeBrowser, serverMissing, startServer, totp } from '../pvserver.mjs';

const EMAIL = 'ann@example.com';
const PASSWORD = 'correct horse battery';
// Cloud requests, conversions and a busy machine: generous, condition-based waits.
const SLOW = 120000;

const inDialog = (xpath) => By.xpath(`//div[@role="dialog"]${xpath}`);

const apps = [];

async function launch(options = {}) {
  const home = options.home ?? mkdtempSync(join(tmpdir(), 'pv-e2e-cloud-'));
  const browser = fakeBrowser(home);
  const app = await startApp({
    ...options,
    home,
    env: { ...server.appEnv(), PATH: `${browser.bin}:${process.env.PATH}` },
  });
  apps.push(app);
  return { app, browser, driver: app.driver };
}

/** Skips the test, saying why, when the server does not answer `method path` yet. */
async function needs(t, method, path) {
  if (await server.serves(method, path)) return true;
  t.skip(`pvserver does not serve ${method} ${path} yet`);
  return false;
}

async function stop(app, options) {
  apps.splice(apps.indexOf(app), 1);
  await app.stop(options);
}

/** The title bar shows the account once the session knows it. */
const signedInAs = (driver, email) =>
  waitFor(
    async () => (await textOnScreen(driver, email)) && textOnScreen(driver, 'Sign out'),
    `signed in as ${email}`,
    SLOW,
  );

async function fillPasswordForm(driver, email, password) {
  await clickWhenReady(driver, byName('Sign in'));
  const emailField = await driver.findElement(inDialog('//input[@type="email"]'));
  await emailField.clear();
  await emailField.sendKeys(email);
  await (await driver.findElement(inDialog('//input[@type="password"]'))).sendKeys(password);
  await clickWhenReady(driver, inDialog('//button[@type="submit"]'));
}

// One server for every flow; started before the flows are declared, so that flows it cannot
// serve yet are skipped with the reason instead of failing.
let server = null;
let unservable = serverMissing;
if (!unservable) {
  server = await startServer();
  await server.addUser(EMAIL, PASSWORD, 'Ann Lee');
  if (!(await server.answersPages())) {
    unservable = 'pvserver does not answer the app’s cross-origin requests (CORS) yet';
  }
}

after(async () => {
  for (const app of [...apps]) await app.stop();
  await server?.stop();
});

describe('cloud', { skip: unservable }, () => {
  test('signs in with a password and out again', async () => {
    const { app, driver } = await launch();
    await fillPasswordForm(driver, EMAIL, PASSWORD);
    await signedInAs(driver, EMAIL);
    // The badge holds the first two letters of the name.
    assert.equal(
      (await driver.findElements(By.xpath('//span[@class="account-badge" and .="AN"]'))).length,
      1,
    );
    await clickWhenReady(driver, byName('Sign out'));
    await waitFor(
      () => driver.findElements(byName('Sign in')).then((found) => found.length > 0),
      'signed out',
    );
    await stop(app);
  });

  test('a wrong password shows the server’s sentence and stays in the dialog', async () => {
    const { app, driver } = await launch();
    await fillPasswordForm(driver, EMAIL, 'not the password');
    const alert = await waitFor(
      async () => (await driver.findElements(inDialog('//*[@role="alert"]')))[0],
      'the refusal',
      SLOW,
    );
    assert.notEqual((await alert.getText()).trim(), '');
    await stop(app);
  });

  test('signs in with a second step', async (t) => {
    if (!(await needs(t, 'POST', '/api/auth/desktop/mfa'))) return;
    const email = 'mfa@example.com';
    await server.addUser(email, PASSWORD, 'Mia');
    const secret = await server.enableMfa(email);
    const { app, driver } = await launch();
    await fillPasswordForm(driver, email, PASSWORD);
    await waitFor(() => textOnScreen(driver, 'Two-step verification'), 'the second step', SLOW);
    await (await driver.findElement(byName('Digit 1'))).sendKeys(totp(secret));
    await signedInAs(driver, email);
    await stop(app);
  });

  test('signs in through the browser, the test playing the browser', async (t) => {
    if (!(await needs(t, 'GET', '/desktop-auth?port=1&state=s&code_challenge=c'))) return;
    const { app, browser, driver } = await launch();
    const loopback = await app.invoke('start_auth_loopback');
    if (!loopback.ok && /^unknown command/.test(loopback.error)) {
      await stop(app);
      t.skip('the host has no browser sign-in loopback yet');
      return;
    }
    await clickWhenReady(driver, byName('Sign in'));
    await clickWhenReady(driver, byName('Sign in with Google or Microsoft'));
    const opened = await waitFor(
      () =>
        readFileSync(browser.opened, 'utf8')
          .split('\n')
          .find((line) => line.includes('/desktop-auth?')),
      'the sign-in page to be opened',
      SLOW,
    );
    const page = await fetch(opened);
    assert.equal(page.ok, true);
    const html = await page.text();
    const form = /<form[^>]*action="([^"]*)"[^>]*>([\s\S]*?)<\/form>/i.exec(html);
    assert.ok(form, 'the sign-in page has a form');
    const fields = new URLSearchParams();
    for (const [, tag] of form[2].matchAll(/<input([^>]*)>/gi)) {
      const name = /name="([^"]*)"/.exec(tag)?.[1];
      if (!name) continue;
      const type = /type="([^"]*)"/.exec(tag)?.[1] ?? 'text';
      const value = /value="([^"]*)"/.exec(tag)?.[1] ?? '';
      if (type === 'email' || name === 'email') fields.set(name, EMAIL);
      else if (type === 'password') fields.set(name, PASSWORD);
      else fields.set(name, value.replace(/&amp;/g, '&'));
    }
    const posted = await fetch(new URL(form[1].replace(/&amp;/g, '&'), opened), {
      method: 'POST',
      body: fields,
      redirect: 'manual',
    });
    const callback = posted.headers.get('location');
    assert.match(callback ?? '', /^http:\/\/(127\.0\.0\.1|localhost):\d+\/.*code=/);
    // The loopback's page asks "/cb" with the address it was loaded at; the test does the same.
    assert.equal((await fetch(callback)).ok, true);
    await fetch(new URL('/cb', callback), { headers: { 'Full-Url': callback } });
    await signedInAs(driver, EMAIL);
    await stop(app);
  });

  test('the session survives a restart', async () => {
    const first = await launch();
    await fillPasswordForm(first.driver, EMAIL, PASSWORD);
    await signedInAs(first.driver, EMAIL);
    await stop(first.app, { keepHome: true });
    const second = await launch({ home: first.app.home });
    await signedInAs(second.driver, EMAIL);
    await stop(second.app);
  });

  describe('with a document open and signed in', () => {
    const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-cloud-docs-'));
    let session;

    before(async () => {
      const pdf = makePdf(folder, 'Guide', [
        'Welcome to the garden guide.',
        'Tomatoes need watering every morning during summer heat.',
        'Roses prefer pruning in early spring before buds open.',
      ]);
      session = await launch({ args: [pdf] });
      await waitFor(() => textOnScreen(session.driver, 'Save as…'), 'the document', SLOW);
      await fillPasswordForm(session.driver, EMAIL, PASSWORD);
      await signedInAs(session.driver, EMAIL);
    });

    for (const [tool, button, saved, check] of [
      [
        'PDF to Text',
        'Extract text',
        'Guide.txt',
        (path) => /Tomatoes/.test(readFileSync(path, 'utf8')),
      ],
      [
        'PDF to PNG',
        'Export as PNG',
        'Guide.zip',
        (path) => readFileSync(path).subarray(0, 2).toString() === 'PK',
      ],
    ]) {
      test(`${tool} saves ${saved} where the user says`, async (t) => {
        if (!(await needs(t, 'POST', '/api/convert/jobs/pdf-to-text'))) return;
        const { app, driver } = session;
        const path = join(folder, saved);
        await clickWhenReady(driver, byName(tool));
        await app.invoke('automation_answer_dialog', { answer: path });
        await clickWhenReady(driver, byName(button));
        await waitFor(
          () => textOnScreen(driver, `Saved as ${saved} and opened.`),
          'the result',
          SLOW,
        );
        assert.equal(check(path), true);
        // The panel's own close button; the title bar's "Close" would end the app.
        await clickWhenReady(
          driver,
          By.xpath(`//section[@aria-label=${JSON.stringify(tool)}]//button[@aria-label="Close"]`),
        );
      });
    }

    test('a question is answered with a page to go to', async (t) => {
      if (!(await needs(t, 'POST', '/api/ai/pdf-ask'))) return;
      const { driver } = session;
      await clickWhenReady(driver, byName('Ask this PDF'));
      const question = await driver.findElement(byName('Question'));
      await question.sendKeys('When do roses prefer pruning before buds open?');
      await clickWhenReady(driver, byName('Ask'));
      const source = await waitFor(
        async () => (await driver.findElements(byName('Page 3')))[0],
        'the answer and its source',
        SLOW,
      );
      await source.click();
      await waitFor(
        () =>
          driver.findElements(byName('Page 3 of 3, go to page')).then((found) => found.length > 0),
        'the viewer at page 3',
      );
    });
  });

  test('Word to PDF opens the converted document', async (t) => {
    if (!(await needs(t, 'POST', '/api/convert/office-to-pdf'))) return;
    const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-word-'));
    const text = join(folder, 'letter.txt');
    writeFileSync(text, 'Dear reader,\nthis letter was written by the test.\n');
    execFileSync('soffice', ['--headless', '--convert-to', 'docx', '--outdir', folder, text], {
      env: { ...process.env, HOME: folder },
      stdio: 'ignore',
    });
    const docx = join(folder, 'letter.docx');
    assert.ok(statSync(docx).size > 0);
    const { app, driver } = await launch();
    await fillPasswordForm(driver, EMAIL, PASSWORD);
    await signedInAs(driver, EMAIL);
    await clickWhenReady(
      driver,
      By.xpath('//nav[@aria-label="Home"]//button[.//*[normalize-space(.)="All tools"]]'),
    );
    await clickWhenReady(
      driver,
      By.xpath('//main//button[.//*[normalize-space(.)="Word to PDF"]]'),
    );
    await app.invoke('automation_answer_dialog', { answer: docx });
    await clickWhenReady(driver, byName('Choose a Word file'));
    await waitFor(() => textOnScreen(driver, basename(docx)), 'the file card');
    await clickWhenReady(
      driver,
      By.xpath('//button[contains(@class,"button-primary") and normalize-space(.)="Word to PDF"]'),
    );
    await waitFor(() => textOnScreen(driver, 'letter.pdf'), 'the converted tab', SLOW);
    await stop(app);
  });
});
