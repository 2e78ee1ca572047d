import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { By, Key, until } from 'selenium-webdriver';
import {
  APP,
  byName,
  clickWhenReady,
  saveAs,
  startApp,
  textOnScreen,
  waitFor,
} from '../harness.mjs';
import { makeForm, makePdf } from '../pdfs.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pv-e2e-forms-'));
const pvpdf = join(APP, '..', 'pvpdf');
const form = makeForm(folder, 'Form');
// A document with details to strip, set by pvpdf on a page made by mutool.
const report = join(folder, 'Report.pdf');
execFileSync(pvpdf, [
  'meta',
  makePdf(folder, 'Plain', ['Quarterly figures']),
  '--set',
  'title=Quarterly report',
  '--set',
  'author=Ann Example',
  '-o',
  report,
]);

const tab = (name) =>
  By.xpath(`//*[@role="tab" and starts-with(@aria-label, ${JSON.stringify(name)})]`);
// The dock's control for a field: the one its caption names, or the box inside its label.
const fieldControl = (name) =>
  By.xpath(
    `//*[@id=//label[normalize-space(.)=${JSON.stringify(name)}]/@for] | //label[normalize-space(.)=${JSON.stringify(name)}]/input`,
  );

let app;
before(async () => {
  app = await startApp({ args: [form] });
  await app.driver.wait(until.elementLocated(tab('Form.pdf')), 15000);
});
after(async () => app?.stop());

test('a form is filled from its spots and its list, and the values are saved into its fields', async () => {
  const { driver } = app;
  await clickWhenReady(driver, byName('Fill form'));
  await driver.wait(until.elementLocated(byName('Fill name')), 15000);
  assert.ok(await textOnScreen(driver, '3 fields. Click one on the page to jump to it.'));

  // A spot hands the focus to its field's input, where typing goes.
  await clickWhenReady(driver, byName('Fill name'));
  const nameInput = await driver.findElement(fieldControl('name'));
  await waitFor(
    () => driver.executeScript('return document.activeElement === arguments[0]', nameInput),
    'the name input to take the focus',
  );
  // The driver drops keys typed after a chord in the same call: select, then type.
  await nameInput.sendKeys(Key.chord(Key.CONTROL, 'a'));
  await nameInput.sendKeys('Bea');
  await clickWhenReady(driver, fieldControl('agree'));
  await driver.executeScript(
    `const select = arguments[0];
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, 'Blue');
     select.dispatchEvent(new Event('change', { bubbles: true }));`,
    await driver.findElement(fieldControl('colour')),
  );
  await clickWhenReady(driver, byName('Fill & save to document'));
  await driver.wait(until.elementLocated(tab('Form.pdf, unsaved changes')), 15000);
  await waitFor(
    async () => (await driver.findElements(By.css('aside[aria-label="Fill form"]'))).length === 0,
    'the filler to close',
  );

  const saved = await saveAs(app, join(folder, 'filled.pdf'));
  execFileSync('qpdf', ['--check', saved]);
  const fields = JSON.parse(execFileSync(pvpdf, ['form', saved], { encoding: 'utf8' }));
  assert.deepEqual(
    fields.map(({ name, value, checked }) => ({ name, value, checked })),
    [
      { name: 'name', value: 'Bea', checked: undefined },
      { name: 'agree', value: undefined, checked: true },
      { name: 'colour', value: 'Blue', checked: undefined },
    ],
  );
  // The fields stay editable: the check box names its on-state, as qpdf reads it.
  const agree = execFileSync('qpdf', ['--show-object=5', saved], {
    encoding: 'utf8',
  });
  assert.match(agree, /\/AS \/Yes/);
});

test('stripping the metadata leaves no details behind', async () => {
  const { driver } = app;
  await app.invoke('automation_answer_dialog', { answer: report });
  await clickWhenReady(driver, byName('Open'));
  await driver.wait(until.elementLocated(tab('Report.pdf')), 15000);
  await clickWhenReady(driver, byName('Metadata'));
  await waitFor(
    async () =>
      (await driver.findElements(By.xpath('//input[@value="Quarterly report"]'))).length === 1,
    'the panel to show the title',
  );
  await clickWhenReady(driver, byName('Remove all metadata'));
  await waitFor(() => textOnScreen(driver, '✓ All metadata removed.'), 'the strip');

  const saved = await saveAs(app, join(folder, 'stripped.pdf'));
  const details = execFileSync(pvpdf, ['meta', saved], { encoding: 'utf8' });
  for (const line of ['title: ', 'author: ', 'creator: ', 'producer: ', 'created: ', 'xmp: no']) {
    assert.ok(details.split('\n').includes(line), `${line.trim()} is empty in\n${details}`);
  }
});
