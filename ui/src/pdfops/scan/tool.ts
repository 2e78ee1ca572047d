import type { HomeTool } from '../../tools/descriptor';
import { ScanToPdfPage } from './ScanToPdfPage';

export const scanToPdf = {
  id: 'scan-to-pdf',
  name: 'Scan to PDF',
  category: 'Create',
  engine: 'local',
  blurb: 'Clean up photographed pages into a crisp PDF.',
  placement: 'home',
  page: ScanToPdfPage,
} as const satisfies HomeTool;
