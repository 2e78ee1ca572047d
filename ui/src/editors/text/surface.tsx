import type { ToolSurface, ToolSurfaceProps } from '../../tools/descriptor';
import { TextEditor } from './TextEditor';

function TextSurface(props: ToolSurfaceProps) {
  return <TextEditor {...props} onMarkup={props.onHandOver ?? props.onClose} />;
}

/** Retyping the words already on the page; it reads its own saves anew rather than closing. */
export const TEXT_SURFACE: ToolSurface = {
  name: 'text-editor',
  Surface: TextSurface,
  keyedBy: 'document',
  afterRevision: 'stays-over-own-save',
  ownHistory: true,
  drawsOnPages: true,
  highlightsTool: true,
};
