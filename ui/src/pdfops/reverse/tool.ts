import type { RailTool } from '../../tools/descriptor';
import { reversePages as reverse } from '../assembly';

export const reversePages = {
  id: 'reverse-pages',
  name: 'Reverse pages',
  category: 'Organize',
  engine: 'local',
  blurb: 'Flip the page order back to front.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'one-click', operation: reverse },
} as const satisfies RailTool;
