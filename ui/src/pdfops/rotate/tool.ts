import { EDITOR_SURFACE, type RailTool } from '../../tools/descriptor';
import { RotateEditor } from './RotateEditor';

export const rotatePdf = {
  id: 'rotate-pdf',
  name: 'Rotate PDF',
  category: 'Organize',
  engine: 'local',
  blurb: 'Turn every page 90, 180 or 270 degrees.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'surface',
    surface: {
      name: 'rotate-editor',
      Surface: RotateEditor,
      ...EDITOR_SURFACE,
    },
  },
} as const satisfies RailTool;
