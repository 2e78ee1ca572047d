import type { RailTool } from '../../tools/descriptor';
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
      keyedBy: 'revision',
      afterRevision: 'closes',
      ownHistory: true,
      drawsOnPages: true,
      highlightsTool: true,
    },
  },
} as const satisfies RailTool;
