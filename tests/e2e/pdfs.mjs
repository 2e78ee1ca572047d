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

/**
 * A small manual, made by mutool (the pages) and qpdf (outline, links and page labels from its
 * JSON update): a title page labelled "i", then chapters labelled "1", "2"…; each chapter page
 * says "Chapter n begins here." The outline lists the chapters, with sections under the first;
 * page i links to chapter 3's page; the last chapter's page links out to example.org.
 */
export function makeManual(folder, chapters = 5) {
  const source = makePdf(folder, 'manual-pages', [
    'Contents',
    ...Array.from({ length: chapters }, (_, i) => `Chapter ${i + 1} begins here.`),
  ]);
  const json = JSON.parse(
    execFileSync('qpdf', ['--json=2', '--json-key=qpdf', source], {
      encoding: 'utf8',
    }),
  );
  const [header, objects] = json.qpdf;
  let next = header.maxobjectid + 1;
  const ref = (n) => `${n} 0 R`;
  const catalog = objects['obj:1 0 R'].value;
  const pages = objects[`obj:${catalog['/Pages']}`].value['/Kids'];
  const update = {};
  const put = (n, value) => {
    update[`obj:${ref(n)}`] = { value };
    return ref(n);
  };
  const dest = (page) => [pages[page], '/XYZ', 0, 200, 0];

  const outlines = next++;
  const items = Array.from({ length: chapters }, () => next++);
  const sections = [next++, next++];
  items.forEach((n, i) =>
    put(n, {
      '/Title': `u:Chapter ${i + 1}`,
      '/Parent': ref(outlines),
      '/Dest': dest(i + 1),
      ...(i > 0 ? { '/Prev': ref(items[i - 1]) } : {}),
      ...(i < chapters - 1 ? { '/Next': ref(items[i + 1]) } : {}),
      ...(i === 0 ? { '/First': ref(sections[0]), '/Last': ref(sections[1]), '/Count': 2 } : {}),
    }),
  );
  sections.forEach((n, i) =>
    put(n, {
      '/Title': `u:Section 1.${i + 1}`,
      '/Parent': ref(items[0]),
      '/Dest': dest(1),
      ...(i === 0 ? { '/Next': ref(sections[1]) } : { '/Prev': ref(sections[0]) }),
    }),
  );
  put(outlines, {
    '/Type': '/Outlines',
    '/First': ref(items[0]),
    '/Last': ref(items[chapters - 1]),
    '/Count': chapters,
  });
  const inward = put(next++, {
    '/Type': '/Annot',
    '/Subtype': '/Link',
    '/Rect': [20, 100, 280, 150],
    '/Border': [0, 0, 0],
    '/Dest': dest(3),
  });
  const outward = put(next++, {
    '/Type': '/Annot',
    '/Subtype': '/Link',
    '/Rect': [20, 20, 280, 60],
    '/Border': [0, 0, 0],
    '/A': { '/S': '/URI', '/URI': 'u:https://example.org/manual' },
  });
  const withAnnots = (page, annots) => {
    const value = { ...objects[`obj:${page}`].value, '/Annots': annots };
    update[`obj:${page}`] = { value };
  };
  withAnnots(pages[0], [inward]);
  withAnnots(pages[chapters], [outward]);
  update['obj:1 0 R'] = {
    value: {
      ...catalog,
      '/Outlines': ref(outlines),
      '/PageMode': '/UseOutlines',
      '/PageLabels': { '/Nums': [0, { '/S': '/r' }, 1, { '/S': '/D' }] },
    },
  };
  const updateFile = join(folder, 'manual-update.json');
  writeFileSync(
    updateFile,
    JSON.stringify({ qpdf: [{ ...header, maxobjectid: next - 1 }, update] }),
  );
  const out = join(folder, 'manual.pdf');
  execFileSync('qpdf', [source, '--update-from-json=' + updateFile, out]);
  return out;
}

// A one-page form: a text field "name" holding "Ann", an unchecked check box "agree" and a
// drop-down "colour" set to "Red". The objects are written by hand; qpdf rebuilds the file around
// them and draws the text fields' appearances, as it would for a form from elsewhere.
const FORM_OBJECTS = [
  '<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >> >> >>',
  '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
  '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots [4 0 R 5 0 R 6 0 R] /Contents 9 0 R /Resources << /Font << /Helv 7 0 R >> >> >>',
  '<< /FT /Tx /T (name) /V (Ann) /Subtype /Widget /F 4 /Rect [120 230 360 250] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>',
  '<< /FT /Btn /T (agree) /V /Off /AS /Off /Subtype /Widget /F 4 /Rect [120 180 136 196] /P 3 0 R /AP << /N << /Yes 8 0 R /Off 10 0 R >> >> >>',
  '<< /FT /Ch /Ff 131072 /T (colour) /V (Red) /Opt [(Red) (Green) (Blue)] /Subtype /Widget /F 4 /Rect [120 130 240 150] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>',
  '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  streamObject('/Type /XObject /Subtype /Form /BBox [0 0 16 16]', '0 0 0 rg 3 3 10 10 re f'),
  streamObject(
    '',
    'BT /Helv 12 Tf 30 235 Td (Name) Tj 0 -50 Td (Agree) Tj 0 -50 Td (Colour) Tj ET',
  ),
  streamObject('/Type /XObject /Subtype /Form /BBox [0 0 16 16]', '0 g 0.5 0.5 15 15 re S'),
];

function streamObject(dict, data) {
  return `<< ${dict} /Length ${data.length} >>\nstream\n${data}\nendstream`;
}

/** The form above at `folder/name.pdf`. */
export function makeForm(folder, name) {
  const body = FORM_OBJECTS.map((object, i) => `${i + 1} 0 obj\n${object}\nendobj\n`).join('');
  const draft = join(folder, `${name}-draft.pdf`);
  // No cross-reference table: qpdf finds the objects by scanning, as it does for damaged files.
  writeFileSync(
    draft,
    `%PDF-1.7\n${body}trailer\n<< /Root 1 0 R /Size ${FORM_OBJECTS.length + 1} >>\n%%EOF\n`,
  );
  const out = join(folder, `${name}.pdf`);
  execFileSync('qpdf', ['--warning-exit-0', '--no-warn', '--generate-appearances', draft, out]);
  return out;
}

/** A copy of `source` whose pages are shown turned by `degrees` (a /Rotate entry). */
export function rotated(folder, source, degrees) {
  const out = join(folder, `rotated-${degrees}.pdf`);
  execFileSync('qpdf', [`--rotate=+${degrees}`, '--', source, out]);
  return out;
}
