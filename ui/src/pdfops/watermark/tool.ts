import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { WatermarkPanel } from './WatermarkPanel';

export const watermarkPdf = {
  id: 'watermark-pdf',
  name: 'Watermark PDF',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Stamp text across every page.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(WatermarkPanel) },
} as const satisfies RailTool;
