// The registry only collects: each tool describes itself in its own folder. The order of TABLE is
// the order users see everywhere (the rail, the home screen, "All tools").
import { askPdf } from '../cloud/ask/tool';
import { excelToPdf, powerpointToPdf, wordToPdf } from '../cloud/serverTools/officeTools';
import {
  ocrPdf,
  pdfToExcel,
  pdfToJpg,
  pdfToPng,
  pdfToPowerpoint,
  pdfToText,
  pdfToWord,
  protectPdf,
  unlockPdf,
} from '../cloud/serverTools/tools';
import { editPdf } from '../editors/edit/tool';
import { redactPdf } from '../editors/redact/tool';
import { signPdf } from '../editors/signature/tool';
import { batch } from '../pdfops/batch/tool';
import { batesNumbering } from '../pdfops/bates/tool';
import { compressPdf } from '../pdfops/compress/tool';
import { cropPdf } from '../pdfops/crop/tool';
import { fillForm, flattenPdf } from '../pdfops/forms/tools';
import { imagesToPdf } from '../pdfops/images/tool';
import { mergePdf } from '../pdfops/merge/tool';
import { removeMetadata } from '../pdfops/metadata/tool';
import { organizePdf } from '../pdfops/organize/tool';
import { deletePages, extractPages } from '../pdfops/pageList/tools';
import { pageNumbers } from '../pdfops/pageNumbers/tool';
import { readAloud } from '../pdfops/readAloud/tool';
import { reflow } from '../pdfops/reading/tool';
import { reversePages } from '../pdfops/reverse/tool';
import { rotatePdf } from '../pdfops/rotate/tool';
import { scanToPdf } from '../pdfops/scan/tool';
import { splitPdf } from '../pdfops/split/tool';
import { stampPdf } from '../pdfops/stamp/tool';
import { watermarkPdf } from '../pdfops/watermark/tool';
import type { ToolDescriptor, ToolId } from './descriptor';

const TABLE = [
  mergePdf,
  splitPdf,
  organizePdf,
  rotatePdf,
  extractPages,
  deletePages,
  reversePages,
  batch,
  imagesToPdf,
  scanToPdf,
  askPdf,
  readAloud,
  reflow,
  wordToPdf,
  excelToPdf,
  powerpointToPdf,
  pdfToWord,
  pdfToExcel,
  pdfToPowerpoint,
  pdfToText,
  pdfToJpg,
  pdfToPng,
  ocrPdf,
  compressPdf,
  cropPdf,
  watermarkPdf,
  pageNumbers,
  batesNumbering,
  stampPdf,
  flattenPdf,
  editPdf,
  signPdf,
  fillForm,
  redactPdf,
  removeMetadata,
  protectPdf,
  unlockPdf,
] as const satisfies readonly ToolDescriptor[];

// A tool id with no descriptor in the table does not compile.
const everyToolListed: [ToolId] extends [(typeof TABLE)[number]['id']] ? true : never = true;
void everyToolListed;

/** All tools, in the order every list shows them. */
export const TOOLS: readonly ToolDescriptor[] = TABLE;

const BY_ID: ReadonlyMap<string, ToolDescriptor> = new Map(TOOLS.map((tool) => [tool.id, tool]));

// Older builds and links used this id for the text editor.
const ALIASES: Readonly<Record<string, ToolId>> = { 'edit-text': 'edit-pdf' };

/** The tool an id names, aliases included; none for an id that names no tool. */
export function findTool(id: string): ToolDescriptor | undefined {
  return BY_ID.get(Object.hasOwn(ALIASES, id) ? (ALIASES[id] as string) : id);
}

/** The tool of an id known to the compiler. */
export function toolById(id: ToolId): ToolDescriptor {
  const tool = BY_ID.get(id);
  if (!tool) throw new Error(`INTERNAL ERROR: no descriptor for ${id}`);
  return tool;
}
