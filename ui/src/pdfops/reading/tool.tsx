import type { RailTool, ToolSurfaceProps } from '../../tools/descriptor';
import { ReadingMode } from './ReadingMode';

function ReadingSurface({ doc, zoom, onClose }: ToolSurfaceProps) {
  return <ReadingMode doc={doc} zoom={zoom} onExit={onClose} />;
}

export const reflow = {
  id: 'reflow',
  name: 'Reading mode',
  category: 'Read',
  engine: 'local',
  blurb: 'Reflow the text into one comfortable reading column.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'surface',
    surface: {
      name: 'reading-mode',
      Surface: ReadingSurface,
      keyedBy: 'revision',
      afterRevision: 'follows',
      ownHistory: false,
      drawsOnPages: false,
      highlightsTool: false,
    },
  },
} as const satisfies RailTool;
