import type { RailTool } from '../../tools/descriptor';
import { addPageNumbers } from './addPageNumbers';

export const pageNumbers = {
  id: 'page-numbers',
  name: 'Add page numbers',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Number the pages of a PDF.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'one-click', operation: (pdf) => addPageNumbers(pdf, {}) },
} as const satisfies RailTool;
