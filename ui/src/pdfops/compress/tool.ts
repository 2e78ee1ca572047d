import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { CompressPanel } from './CompressPanel';

export const compressPdf = {
  id: 'compress-pdf',
  name: 'Compress PDF',
  category: 'Optimize',
  engine: 'local',
  blurb: 'Shrink a PDF on your device.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(CompressPanel) },
} as const satisfies RailTool;
