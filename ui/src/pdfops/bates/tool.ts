import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { BatesPanel } from './BatesPanel';

export const batesNumbering = {
  id: 'bates-numbering',
  name: 'Bates numbering',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Add sequential Bates numbers for legal document sets.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(BatesPanel) },
} as const satisfies RailTool;
