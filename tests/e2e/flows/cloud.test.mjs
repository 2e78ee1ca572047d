// The cloud features in the real app against a real pvserver: sign-in in its three ways, the
// session across a restart, server tools, asking a document and opening a drive file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import {
  APP,
  buttonWithLine,
  byName,
  clickWhenReady,
  saveAs,
  startApp,
  textOnScreen,
  waitFor,
} from '../harness.mjs';
import { makePdf } from '../pdfs.mjs';
import { fakeBrowser, serverMissing, startServer, totp } from '../pvserver.mjs';

const EMAIL = 'ann@example.com';
const PASSWORD = 'correct horse battery';
// Cloud requests, conversions and a busy machine: generous, condition-based waits.
const SLOW = 120000;

const inDialog = (xpath) => By.xpath(`//div[@role="dialog"]${xpath}`);

/** The element once it is in the page: dialogs, fields and panels appear a render later. */
const located = (driver, locator) => driver.wait(until.elementLocated(locator), SLOW);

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
  const { driver } = app;
  // Every flow of a run shares one secret service, so a session an earlier flow kept may be
  // there at start: a flow that needs a signed-out app signs it out first.
  const account = await waitFor(
    async () =>
      ((await driver.findElements(byName('Sign out'))).length > 0 && 'in') ||
      ((await driver.findElements(byName('Sign in'))).length > 0 && 'out'),
    'the account area',
    SLOW,
  );
  if (account === 'in' && !options.keepSession) {
    await clickWhenReady(driver, byName('Sign out'));
    await waitFor(
      async () => (await driver.findElements(byName('Sign in'))).length > 0,
      'signed out',
      SLOW,
    );
  }
  return { app, browser, driver };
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

/**
 * Signs in as the flows' account unless the app already is: every app of a run shares one secret
 * service, so a session another app kept is this app's too.
 */
async function signIn(driver) {
  const state = await waitFor(
    async () =>
      ((await textOnScreen(driver, EMAIL)) && 'in') ||
      ((await driver.findElements(byName('Sign in'))).length > 0 && 'out'),
    'the account area',
    SLOW,
  );
  if (state === 'out') await fillPasswordForm(driver, EMAIL, PASSWORD);
  await signedInAs(driver, EMAIL);
}

async function fillPasswordForm(driver, email, password) {
  // The title bar offers it once the start-up check knows nobody is signed in.
  await clickWhenReady(driver, byName('Sign in'), SLOW);
  const emailField = await located(driver, inDialog('//input[@type="email"]'));
  await emailField.clear();
  await emailField.sendKeys(email);
  await (await driver.findElement(inDialog('//input[@type="password"]'))).sendKeys(password);
  await clickWhenReady(driver, inDialog('//button[@type="submit"]'));
}

// One server for every flow. The build makes pvserver beside the app: a missing one fails.
if (serverMissing) throw new Error(serverMissing);
const server = await startServer();
await server.addUser(EMAIL, PASSWORD, 'Ann Lee');

after(async () => {
  for (const app of [...apps]) await app.stop();
  await server.stop();
});

describe('cloud', () => {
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

  test('signs in with a second step', async () => {
    const email = 'mfa@example.com';
    await server.addUser(email, PASSWORD, 'Mia');
    const secret = await server.enableMfa(email);
    const { app, driver } = await launch();
    await fillPasswordForm(driver, email, PASSWORD);
    await waitFor(() => textOnScreen(driver, 'Two-step verification'), 'the second step', SLOW);
    await (await located(driver, byName('Digit 1'))).sendKeys(totp(secret));
    await signedInAs(driver, email);
    await stop(app);
  });

  test('signs in through the browser, the test playing the browser', async () => {
    const { app, browser, driver } = await launch();
    const loopback = await app.invoke('start_auth_loopback');
    assert.ok(loopback.ok, loopback.error);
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
    // The listener takes the address and closes without answering "/cb".
    await fetch(new URL('/cb', callback), { headers: { 'Full-Url': callback } }).catch(() => {});
    await signedInAs(driver, EMAIL);
    await stop(app);
  });

  test('the session survives a restart', async () => {
    const first = await launch();
    await fillPasswordForm(first.driver, EMAIL, PASSWORD);
    await signedInAs(first.driver, EMAIL);
    await stop(first.app, { keepHome: true });
    const second = await launch({ home: first.app.home, keepSession: true });
    await signedInAs(second.driver, EMAIL);
    await stop(second.app);
  });

  describe('with a document open and signed in', () => {
    const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-cloud-docs-'));
    let session;

    before(async () => {
      // Lines short enough to fit the page: a note with no paragraph of prose.
      const pdf = makePdf(folder, 'Guide', [
        'Welcome to the garden guide.',
        'Tomatoes need water daily.',
        'Roses prefer pruning in spring.',
      ]);
      session = await launch({ args: [pdf] });
      await waitFor(() => textOnScreen(session.driver, 'Save as…'), 'the document', SLOW);
      await signIn(session.driver);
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
      test(`${tool} saves ${saved} where the user says`, async () => {
        const { app, driver } = session;
        const path = join(folder, saved);
        await clickWhenReady(
          driver,
          By.xpath('//button[@role="tab" and normalize-space(.)="Convert"]'),
        );
        // The rail's icons print a letter of their own: match the tool by its name's text.
        await clickWhenReady(driver, By.xpath(`//button[./span[normalize-space(.)="${tool}"]]`));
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

    test('a question is answered with a page to go to', async () => {
      const { driver } = session;
      await clickWhenReady(driver, By.xpath('//button[@role="tab" and normalize-space(.)="Read"]'));
      await clickWhenReady(driver, buttonWithLine('Ask this PDF'));
      const question = await located(driver, byName('Question'));
      await question.sendKeys('When do roses prefer pruning?');
      await clickWhenReady(driver, byName('Ask'));
      // The answer and its source arrive from the server; the panel may render again meanwhile.
      await clickWhenReady(driver, byName('Page 3'), SLOW);
      await waitFor(
        () =>
          driver.findElements(byName('Page 3 of 3, go to page')).then((found) => found.length > 0),
        'the viewer at page 3',
      );
    });
  });

  test('retypes a date on page 1 of a real manual, and the saved file reads the new one', async () => {
    // A real handbook from a Debian documentation package, set in an embedded Type 1 font.
    const manual = '/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf';
    const { app, driver } = await launch({ args: [manual] });
    await waitFor(() => textOnScreen(driver, 'Save as…'), 'the document', SLOW);
    await signIn(driver);
    await clickWhenReady(driver, byName('Edit PDF'));
    // The page's words arrive from the server's edit layout; the date is one of them.
    // The label holds double quotes, which an XPath string literal cannot: find it by CSS.
    await clickWhenReady(driver, By.css(`[aria-label='Edit "2018."']`), SLOW);
    const field = await located(driver, byName('Edit text'));
    await field.sendKeys(
      Key.END,
      ...'2018.'.split('').map(() => Key.BACK_SPACE),
      '2026.',
      Key.ENTER,
    );
    await clickWhenReady(driver, byName('Save 1 change'));
    // The overlay shows a typed word at once; the save is done when the document holds a new
    // revision (its tab is marked unsaved), nothing is left to save and the editor reads the word
    // back from the new revision's layout.
    await waitFor(
      async () =>
        (await driver.findElements(byName('shared-mime-info-spec.pdf, unsaved changes'))).length >
          0 &&
        (await driver.findElements(byName('Save changes'))).length > 0 &&
        (await driver.findElements(By.css(`[aria-label='Edit "2026."']`))).length > 0,
      'the retyped word read back from the saved page',
      SLOW,
    );
    const saved = await saveAs(
      app,
      join(mkdtempSync(join(tmpdir(), 'pv-e2e-retype-')), 'spec.pdf'),
    );
    const pvpdf = join(APP, '..', 'pvpdf');
    const text = execFileSync(pvpdf, ['text', saved], { encoding: 'utf8' });
    assert.match(text, /2026\./);
    assert.doesNotMatch(text, /2018/);
    // The new word sits where the old one was printed: on the line after "October".
    const words = JSON.parse(execFileSync(pvpdf, ['layout', saved], { encoding: 'utf8' })).pages[0]
      .words;
    const month = words.find((word) => word.text === 'October');
    const year = words.find((word) => word.text === '2026.');
    assert.ok(month && year, 'both words on page 1');
    assert.ok(Math.abs(year.top - month.top) < 0.5 && year.x0 > month.x1, JSON.stringify(year));
    await stop(app);
  });

  test('opens a file uploaded through the drive’s web page from the Drive view', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-drive-'));
    const pdf = makePdf(folder, 'Field notes', ['Notes from the field.', 'Second page.']);
    await server.uploadThroughFilesPage(EMAIL, PASSWORD, 'Field notes.pdf', readFileSync(pdf));
    const { app, driver } = await launch();
    await signIn(driver);
    await clickWhenReady(driver, By.xpath('//button[normalize-space(.)="All files →"]'), SLOW);
    await clickWhenReady(
      driver,
      By.xpath(
        '//section[@aria-labelledby="home-drive-view-title"]//button[@title="Field notes.pdf"]',
      ),
      SLOW,
    );
    // The file arrives through its signed link and opens as a tab of its own, at its first page.
    await waitFor(
      async () => (await driver.findElements(byName('Page 1 of 2, go to page'))).length > 0,
      'the drive file open in the viewer',
      SLOW,
    );
    await waitFor(() => textOnScreen(driver, 'Field notes.pdf'), 'the drive file’s tab');
    await stop(app);
  });

  test('Word to PDF opens the converted document', async () => {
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
    await signIn(driver);
    await clickWhenReady(
      driver,
      By.xpath('//nav[@aria-label="Home"]//button[.//*[normalize-space(.)="All tools"]]'),
    );
    await clickWhenReady(
      driver,
      By.xpath('//main//button[.//*[normalize-space(.)="Word to PDF"]]'),
    );
    await app.invoke('automation_answer_dialog', { answer: docx });
    await clickWhenReady(driver, buttonWithLine('Choose a Word file'));
    await waitFor(() => textOnScreen(driver, basename(docx)), 'the file card');
    await clickWhenReady(
      driver,
      By.xpath('//button[contains(@class,"button-primary") and normalize-space(.)="Word to PDF"]'),
    );
    await waitFor(() => textOnScreen(driver, 'letter.pdf'), 'the converted tab', SLOW);
    await stop(app);
  });
});
