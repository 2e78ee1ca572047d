import { EDITOR_SURFACE, type RailTool } from '../../tools/descriptor';
import { CropEditor } from './CropEditor';

export const cropPdf = {
  id: 'crop-pdf',
  name: 'Crop PDF',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Trim margins or keep a region.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'surface',
    surface: {
      name: 'crop-editor',
      Surface: CropEditor,
      ...EDITOR_SURFACE,
    },
  },
} as const satisfies RailTool;
