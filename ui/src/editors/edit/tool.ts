import type { RailTool, ToolSurface } from '../../tools/descriptor';
import { MARKUP_SURFACE } from '../markup/surface';
import { TEXT_SURFACE } from '../text/surface';

// Two faces of one tool, each able to hand over to the other.
const textFace: ToolSurface = { ...TEXT_SURFACE, handOver: () => markupFace };
const markupFace: ToolSurface = { ...MARKUP_SURFACE, handOver: () => textFace };

export const editPdf = {
  id: 'edit-pdf',
  name: 'Edit PDF',
  category: 'Edit & sign',
  engine: 'local',
  blurb: 'Retype the words already there, or add text, notes and highlights.',
  placement: 'rail',
  class: 'editor',
  // Retyping existing words needs the API server; without it the markup editor still lets the
  // user add text on top of the page.
  opens: ({ signedIn, online }) => ({
    place: 'surface',
    surface: signedIn && online ? textFace : markupFace,
  }),
} as const satisfies RailTool;
