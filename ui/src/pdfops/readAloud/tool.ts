import type { RailTool } from '../../tools/descriptor';
import { ReadAloudPanel } from './ReadAloudPanel';

export const readAloud = {
  id: 'read-aloud',
  name: 'Read aloud',
  category: 'Read',
  engine: 'local',
  blurb: 'Have the document read out to you, following the page.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: { name: 'read-aloud', Panel: ReadAloudPanel } },
} as const satisfies RailTool;
