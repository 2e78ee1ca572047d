import type { HomeTool } from '../../tools/descriptor';
import { ImagesToPdfPage } from './ImagesToPdfPage';

export const imagesToPdf = {
  id: 'images-to-pdf',
  name: 'Images to PDF',
  category: 'Create',
  engine: 'local',
  blurb: 'Turn photos or scans into a PDF.',
  placement: 'home',
  page: ImagesToPdfPage,
} as const satisfies HomeTool;
