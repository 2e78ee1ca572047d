import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { SplitPanel } from './SplitPanel';

export const SPLIT_FINE_PRINT =
  'Saves the parts to a folder you pick, leaving the open document as it is.';

export const splitPdf = {
  id: 'split-pdf',
  name: 'Split PDF',
  category: 'Organize',
  engine: 'local',
  blurb: 'Split into several PDFs by range, size or page.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(SplitPanel, SPLIT_FINE_PRINT) },
} as const satisfies RailTool;
