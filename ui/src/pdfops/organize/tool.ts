import { EDITOR_SURFACE, type RailTool } from '../../tools/descriptor';
import { OrganizeEditor } from './OrganizeEditor';

export const organizePdf = {
  id: 'organize-pdf',
  name: 'Organize pages',
  category: 'Organize',
  engine: 'local',
  blurb: 'Reorder, rotate and delete pages.',
  placement: 'rail',
  class: 'editor',
  opens: {
    place: 'surface',
    surface: {
      name: 'organize-editor',
      Surface: OrganizeEditor,
      ...EDITOR_SURFACE,
    },
  },
} as const satisfies RailTool;
