import type { RailTool } from '../../tools/descriptor';
import { dockedPanel } from '../dock/dockedPanel';
import { MetadataPanel } from './MetadataPanel';

export const removeMetadata = {
  id: 'remove-metadata',
  name: 'Metadata',
  category: 'Secure',
  engine: 'local',
  blurb: 'View, edit or strip author, title and hidden info.',
  placement: 'rail',
  class: 'transform',
  opens: { place: 'dock', panel: dockedPanel(MetadataPanel) },
} as const satisfies RailTool;
