import type { MarkupMode, RailGroup, ToolSurface } from '../tools';
import type { DockPanel } from '../tools';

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
export type OpenSurface =
  | { readonly kind: ToolSurface; readonly toolId: string; readonly staysOpenFor?: number }
  | { readonly kind: 'markup-editor'; readonly toolId: string; readonly mode: MarkupMode };

/**
 * The surface as it stands once the document's bytes became `bytesId`: reading mode and the form
 * filler follow the document as it changes; the text editor stays over its own save, which it
 * reads anew; every other surface closes.
 */
export function surfaceAfterRevision(
  surface: OpenSurface | null,
  bytesId: number | null,
): OpenSurface | null {
  if (surface?.kind === 'reading-mode' || surface?.kind === 'form-filler') return surface;
  if (surface?.kind === 'text-editor' && bytesId !== null && surface.staysOpenFor === bytesId) {
    return { kind: surface.kind, toolId: surface.toolId };
  }
  return null;
}

/** Surfaces while which the undo and redo buttons stand aside: they keep their own history. */
export function hidesHistoryButtons(surface: OpenSurface | null): boolean {
  return (
    surface !== null &&
    ['markup-editor', 'text-editor', 'organize-editor', 'rotate-editor', 'crop-editor'].includes(
      surface.kind,
    )
  );
}

/** Surfaces that draw on pages in place of the viewer: find does not apply to them. */
export function isEditorSurface(surface: OpenSurface | null): boolean {
  return surface !== null && surface.kind !== 'reading-mode';
}

export interface DockedTool {
  readonly toolId: string;
  readonly panel: DockPanel;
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
  return { toolId: docked.toolId, panel: docked.panel };
}

export interface OneClickRun {
  readonly toolId: string;
  /** The sentence shown when the run failed; null while it runs. */
  readonly error: string | null;
}

/** The tool the rail highlights: the one whose work is open. */
export function highlightedTool(
  surface: OpenSurface | null,
  docked: DockedTool | null,
  oneClick: OneClickRun | null,
): string | null {
  if (surface) {
    switch (surface.kind) {
      case 'reading-mode':
      case 'form-filler':
        return null;
      case 'text-editor':
        return 'edit-pdf';
      case 'markup-editor':
        return `${surface.mode}-pdf`;
      default:
        return surface.toolId;
    }
  }
  return docked?.toolId ?? oneClick?.toolId ?? null;
}

export const INITIAL_RAIL_TAB: RailGroup = 'All tools';
