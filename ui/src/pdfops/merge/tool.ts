import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { MergePanel } from './MergePanel';

export const mergePdf = {
  id: 'merge-pdf',
  name: 'Merge PDF',
  category: 'Organize',
  engine: 'local',
  blurb: 'Combine several PDFs into one.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(MergePanel) },
} as const satisfies RailTool;
