import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import type { DockPanelProps } from '../dock/types';
import { PageListPanel } from './PageListPanel';

export const extractPages = {
  id: 'extract-pages',
  name: 'Extract pages',
  category: 'Organize',
  engine: 'local',
  blurb: 'Keep only the pages you choose.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'dock',
    panel: dockedPanel((props: DockPanelProps) => <PageListPanel mode="extract" {...props} />),
  },
} as const satisfies RailTool;

export const deletePages = {
  id: 'delete-pages',
  name: 'Delete pages',
  category: 'Organize',
  engine: 'local',
  blurb: 'Remove the pages you choose.',
  placement: 'rail',
  class: 'transform',
  opens: {
    place: 'dock',
    panel: dockedPanel((props: DockPanelProps) => <PageListPanel mode="delete" {...props} />),
  },
} as const satisfies RailTool;
