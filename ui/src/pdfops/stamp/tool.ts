import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { StampPanel } from './StampPanel';

export const stampPdf = {
  id: 'stamp-pdf',
  name: 'Stamp',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Stamp CONFIDENTIAL, DRAFT or your own text.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(StampPanel) },
} as const satisfies RailTool;
