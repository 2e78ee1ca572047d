import type { RailTool } from '../../tools/descriptor';
import { AskPanel } from './AskPanel';

// Runs through its own panel, not the generic server tool panel, so it has no server record.
export const askPdf = {
  id: 'ask-pdf',
  name: 'Ask this PDF',
  category: 'Read',
  engine: 'server',
  blurb: 'Summarise it, or ask questions and get answers with page citations.',
  placement: 'rail',
  class: 'convert',
  opens: { place: 'dock', panel: { name: 'ask', Panel: AskPanel } },
} as const satisfies RailTool;
