import type { ToolDescriptor, ToolId, ToolPanel, ToolSurface } from '../../tools/descriptor';
import type { RailGroup } from '../tools/lists';

export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 4;
export const ZOOM_STEP = 0.15;

export function zoomOut(zoom: number): number {
  return Math.max(ZOOM_MIN, round(zoom - ZOOM_STEP));
}

export function zoomIn(zoom: number): number {
  return Math.min(ZOOM_MAX, round(zoom + ZOOM_STEP));
}

// Repeated steps of 0.15 drift in binary floating point; keep the value the user would expect.
function round(zoom: number): number {
  return Math.round(zoom * 1000) / 1000;
}

export function zoomLabel(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

export function pageIndicator(currentPage: number, pageCount: number): string {
  return pageCount === 0 ? '' : `${currentPage + 1} / ${pageCount}`;
}

/**
 * A full-width tool surface open in the document view, with the tool that opened it. A surface
 * may stay open over the revision its own save installs, whose bytes are `staysOpenFor`.
 */
export interface OpenSurface {
  readonly toolId: ToolId;
  readonly surface: ToolSurface;
  readonly staysOpenFor?: number;
}

/** The surface as it stands once the document's bytes became `bytesId`. */
export function surfaceAfterRevision(
  open: OpenSurface | null,
  bytesId: number | null,
): OpenSurface | null {
  if (!open) return null;
  switch (open.surface.afterRevision) {
    case 'follows':
      return open;
    case 'stays-over-own-save':
      return bytesId !== null && open.staysOpenFor === bytesId
        ? { toolId: open.toolId, surface: open.surface }
        : null;
    case 'closes':
      return null;
  }
}

/** Surfaces while which the undo and redo buttons stand aside: they keep their own history. */
export function hidesHistoryButtons(open: OpenSurface | null): boolean {
  return open?.surface.ownHistory ?? false;
}

/** Surfaces that draw on pages in place of the viewer: find does not apply to them. */
export function isEditorSurface(open: OpenSurface | null): boolean {
  return open?.surface.drawsOnPages ?? false;
}

export interface DockedTool {
  readonly tool: ToolDescriptor;
  readonly panel: ToolPanel;
  /**
   * The blob of a revision the docked tool installed itself and stays open over, to report on
   * it; any other revision closes the dock.
   */
  readonly staysOpenFor?: number;
}

/** The dock as it stands once the document's bytes became `bytesId`. */
export function dockAfterRevision(
  docked: DockedTool | null,
  bytesId: number | null,
): DockedTool | null {
  if (docked?.staysOpenFor === undefined || docked.staysOpenFor !== bytesId) return null;
  return { tool: docked.tool, panel: docked.panel };
}

export interface OneClickRun {
  readonly toolId: ToolId;
  /** The sentence shown when the run failed; null while it runs. */
  readonly error: string | null;
}

/** The tool the rail highlights: the one whose work is open. */
export function highlightedTool(
  open: OpenSurface | null,
  docked: DockedTool | null,
  oneClick: OneClickRun | null,
): ToolId | null {
  if (open) return open.surface.highlightsTool ? open.toolId : null;
  return docked?.tool.id ?? oneClick?.toolId ?? null;
}

export const INITIAL_RAIL_TAB: RailGroup = 'All tools';
