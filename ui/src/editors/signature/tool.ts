import type { RailTool } from '../../tools/descriptor';
import { MARKUP_SURFACE } from '../markup/surface';

export const signPdf = {
  id: 'sign-pdf',
  name: 'Fill & sign',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Draw or type a signature onto a PDF.',
  placement: 'rail',
  class: 'editor',
  opens: { place: 'surface', surface: MARKUP_SURFACE },
} as const satisfies RailTool;
