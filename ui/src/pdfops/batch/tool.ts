import type { HomeTool } from '../../tools/descriptor';
import { BatchPage } from './BatchPage';

export const batch = {
  id: 'batch',
  name: 'Batch process',
  category: 'Organize',
  engine: 'local',
  blurb: 'Apply one tool to many PDFs at once.',
  placement: 'home',
  page: BatchPage,
} as const satisfies HomeTool;
