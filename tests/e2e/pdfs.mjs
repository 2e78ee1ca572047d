// Real PDFs for the flows, made by third-party tools: mutool writes the pages, qpdf encrypts.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

function page(folder, name, text) {
  const file = join(folder, `${name}.txt`);
  writeFileSync(
    file,
    `%%MediaBox 0 0 300 200\n%%Font Helv Helvetica\nBT /Helv 20 Tf 30 120 Td (${text}) Tj ET\n`,
  );
  return file;
}

/** A PDF with one page per text, at `folder/name.pdf`. */
export function makePdf(folder, name, texts) {
  const pages = texts.map((text, i) => page(folder, `${name}-${i}`, text));
  const out = join(folder, `${name}.pdf`);
  execFileSync('mutool', ['create', '-o', out, ...pages]);
  return out;
}

/** An encrypted copy that opens with `password`. */
export function encrypt(folder, source, password) {
  const out = join(folder, 'locked.pdf');
  execFileSync('qpdf', ['--encrypt', password, 'owner-secret', '256', '--', source, out]);
  return out;
}

/** A copy of `source` whose pages are shown turned by `degrees` (a /Rotate entry). */
export function rotated(folder, source, degrees) {
  const out = join(folder, `rotated-${degrees}.pdf`);
  execFileSync('qpdf', [`--rotate=+${degrees}`, '--', source, out]);
  return out;
}
