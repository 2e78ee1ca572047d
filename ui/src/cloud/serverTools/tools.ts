import type { RailTool, ToolPanel } from '../../tools/descriptor';
import { ServerToolPanel } from './ServerToolPanel';

const SERVER_PANEL: ToolPanel = { name: 'server-tool', Panel: ServerToolPanel };

/** The conversions from PDF, each a queued job on the API server, saved where the user says. */
function queuedTool<Id extends RailTool['id']>(
  id: Id,
  facts: { name: string; blurb: string; verb: string; outExt: string },
) {
  return {
    id,
    name: facts.name,
    category: 'Convert',
    engine: 'server',
    blurb: facts.blurb,
    verb: facts.verb,
    server: { kind: 'queued', job: id, outExt: facts.outExt },
    placement: 'rail',
    class: 'convert',
    opens: { place: 'dock', panel: SERVER_PANEL },
  } as const satisfies RailTool;
}

export const pdfToWord = queuedTool('pdf-to-word', {
  name: 'PDF to Word',
  blurb: 'Convert a PDF to an editable .docx.',
  verb: 'Convert',
  outExt: 'docx',
});
export const pdfToExcel = queuedTool('pdf-to-excel', {
  name: 'PDF to Excel',
  blurb: 'Extract tables into a .xlsx.',
  verb: 'Convert',
  outExt: 'xlsx',
});
export const pdfToPowerpoint = queuedTool('pdf-to-powerpoint', {
  name: 'PDF to PowerPoint',
  blurb: 'Turn a PDF into editable slides.',
  verb: 'Convert',
  outExt: 'pptx',
});
export const pdfToText = queuedTool('pdf-to-text', {
  name: 'PDF to Text',
  blurb: 'Extract the text of a PDF.',
  verb: 'Extract text',
  outExt: 'txt',
});
export const pdfToJpg = queuedTool('pdf-to-jpg', {
  name: 'PDF to JPG',
  blurb: 'Export each page as a JPG (zip).',
  verb: 'Export as JPG',
  outExt: 'zip',
});
export const pdfToPng = queuedTool('pdf-to-png', {
  name: 'PDF to PNG',
  blurb: 'Export each page as a PNG (zip).',
  verb: 'Export as PNG',
  outExt: 'zip',
});
export const ocrPdf = queuedTool('ocr-pdf', {
  name: 'OCR PDF',
  blurb: 'Make a scanned PDF searchable.',
  verb: 'Make searchable',
  outExt: 'pdf',
});

export const protectPdf = {
  id: 'protect-pdf',
  name: 'Protect PDF',
  category: 'Secure',
  engine: 'server',
  blurb: 'Add an open password (AES-256).',
  verb: 'Protect',
  server: { kind: 'sync', endpoint: '/convert/protect', outExt: 'pdf' },
  placement: 'rail',
  class: 'convert',
  opens: { place: 'dock', panel: SERVER_PANEL },
} as const satisfies RailTool;

export const unlockPdf = {
  id: 'unlock-pdf',
  name: 'Unlock PDF',
  category: 'Secure',
  engine: 'server',
  blurb: 'Remove a password or restrictions.',
  verb: 'Unlock',
  server: { kind: 'sync', endpoint: '/convert/unlock', outExt: 'pdf' },
  placement: 'rail',
  class: 'convert',
  opens: { place: 'dock', panel: SERVER_PANEL },
} as const satisfies RailTool;
