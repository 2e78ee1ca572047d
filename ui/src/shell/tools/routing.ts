import { findTool, toolClass } from './registry';

export type MarkupMode = 'edit' | 'sign' | 'redact';

/** Full-width tool surfaces of the document view. */
export type ToolSurface =
  | 'organize-editor'
  | 'rotate-editor'
  | 'crop-editor'
  | 'reading-mode'
  | 'form-filler'
  | 'text-editor';

/** Panels that open in the document view's right-hand rail. */
export type DockPanel = 'ask' | 'read-aloud' | 'server-tool' | 'tool-dock';

export type ToolRoute =
  | { readonly place: 'surface'; readonly surface: ToolSurface }
  | { readonly place: 'surface'; readonly surface: 'markup-editor'; readonly mode: MarkupMode }
  | { readonly place: 'one-click' }
  | { readonly place: 'dock'; readonly panel: DockPanel };

export interface RoutingContext {
  /** A user is signed in. */
  readonly signedIn: boolean;
  /** The system reports a network connection. */
  readonly online: boolean;
}

const SURFACES: Readonly<Record<string, ToolRoute>> = {
  'organize-pdf': { place: 'surface', surface: 'organize-editor' },
  'rotate-pdf': { place: 'surface', surface: 'rotate-editor' },
  'crop-pdf': { place: 'surface', surface: 'crop-editor' },
  reflow: { place: 'surface', surface: 'reading-mode' },
  'fill-form': { place: 'surface', surface: 'form-filler' },
  'sign-pdf': { place: 'surface', surface: 'markup-editor', mode: 'sign' },
  'redact-pdf': { place: 'surface', surface: 'markup-editor', mode: 'redact' },
  'page-numbers': { place: 'one-click' },
  'reverse-pages': { place: 'one-click' },
  'flatten-pdf': { place: 'one-click' },
  'ask-pdf': { place: 'dock', panel: 'ask' },
  'read-aloud': { place: 'dock', panel: 'read-aloud' },
};

/**
 * Where a tool picked in the document view opens; null for an id that names no tool. Whether
 * the pick is allowed at all (availability, a password-protected document) is decided before.
 */
export function surfaceFor(toolId: string, context: RoutingContext): ToolRoute | null {
  const tool = findTool(toolId);
  if (!tool) return null;
  // Retyping existing words needs the API server; without it the markup editor still lets the
  // user add text on top of the page.
  if (tool.id === 'edit-pdf') {
    return context.signedIn && context.online
      ? { place: 'surface', surface: 'text-editor' }
      : { place: 'surface', surface: 'markup-editor', mode: 'edit' };
  }
  const fixed = SURFACES[tool.id];
  if (fixed) return fixed;
  if (toolClass(tool) === 'convert') return { place: 'dock', panel: 'server-tool' };
  return { place: 'dock', panel: 'tool-dock' };
}

/** Started from the home screen, these open their own tool page instead of asking for a PDF. */
export function opensToolPage(toolId: string): boolean {
  const tool = findTool(toolId);
  return tool !== undefined && toolClass(tool) === 'create';
}
