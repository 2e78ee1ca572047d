import type { RailTool } from '../../tools/descriptor';
import { MARKUP_SURFACE } from '../markup/surface';

export const redactPdf = {
  id: 'redact-pdf',
  name: 'Redact PDF',
  category: 'Secure',
  engine: 'local',
  blurb: 'Permanently black out sensitive content.',
  placement: 'rail',
  class: 'editor',
  opens: { place: 'surface', surface: MARKUP_SURFACE },
} as const satisfies RailTool;
