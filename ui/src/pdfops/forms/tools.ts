import type { RailTool } from '../../tools/descriptor';
import { FormFiller } from './FormFiller';
import { flattenForm } from './forms';

export const flattenPdf = {
  id: 'flatten-pdf',
  name: 'Flatten form',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Lock form fields into the page so values cannot change.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'one-click', operation: flattenForm },
} as const satisfies RailTool;

export const fillForm = {
  id: 'fill-form',
  name: 'Fill form',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Complete a PDF form’s interactive fields.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'surface',
    surface: {
      name: 'form-filler',
      // One filler per document: undo or redo keeps it, and it reads the new version itself.
      Surface: FormFiller,
      keyedBy: 'document',
      afterRevision: 'follows',
      ownHistory: false,
      drawsOnPages: true,
      highlightsTool: false,
    },
  },
} as const satisfies RailTool;
