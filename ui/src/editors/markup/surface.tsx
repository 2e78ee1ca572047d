import {
  EDITOR_SURFACE,
  type ToolId,
  type ToolSurface,
  type ToolSurfaceProps,
} from '../../tools/descriptor';
import type { MarkupMode } from './items';
import { MarkupEditor } from './MarkupEditor';

const MODES: Partial<Readonly<Record<ToolId, MarkupMode>>> = {
  'edit-pdf': 'edit',
  'sign-pdf': 'sign',
  'redact-pdf': 'redact',
};

/** The markup editor's mode for the tool that opened it. */
export function markupModeOf(toolId: ToolId): MarkupMode {
  return MODES[toolId] ?? 'edit';
}

function MarkupSurface(props: ToolSurfaceProps) {
  return (
    <MarkupEditor {...props} mode={markupModeOf(props.toolId)} onEditText={props.onHandOver} />
  );
}

/**
 * One surface for every markup tool: picking another of them changes only the mode and keeps
 * the items placed so far.
 */
export const MARKUP_SURFACE: ToolSurface = {
  name: 'markup-editor',
  Surface: MarkupSurface,
  ...EDITOR_SURFACE,
};
