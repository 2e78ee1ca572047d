// What a tool says about itself. Each tool's folder exports one descriptor of this shape; the
// registry collects them and the shell renders whatever a descriptor names, so nothing outside a
// tool's folder needs to know how that tool works.
import type { ComponentType } from 'react';
import type { BlobHandle } from '../bridge/blobs';
import type { DocumentRecord } from '../shell/store';

/** Every tool there is. A descriptor for each sits in its tool's folder; the registry holds all. */
export type ToolId =
  | 'merge-pdf'
  | 'split-pdf'
  | 'organize-pdf'
  | 'rotate-pdf'
  | 'extract-pages'
  | 'delete-pages'
  | 'reverse-pages'
  | 'batch'
  | 'images-to-pdf'
  | 'scan-to-pdf'
  | 'ask-pdf'
  | 'read-aloud'
  | 'reflow'
  | 'word-to-pdf'
  | 'excel-to-pdf'
  | 'powerpoint-to-pdf'
  | 'pdf-to-word'
  | 'pdf-to-excel'
  | 'pdf-to-powerpoint'
  | 'pdf-to-text'
  | 'pdf-to-jpg'
  | 'pdf-to-png'
  | 'ocr-pdf'
  | 'compress-pdf'
  | 'crop-pdf'
  | 'watermark-pdf'
  | 'page-numbers'
  | 'bates-numbering'
  | 'stamp-pdf'
  | 'flatten-pdf'
  | 'edit-pdf'
  | 'sign-pdf'
  | 'fill-form'
  | 'redact-pdf'
  | 'remove-metadata'
  | 'protect-pdf'
  | 'unlock-pdf';

export const CATEGORIES = [
  'Organize',
  'Create',
  'Read',
  'Convert',
  'Optimize',
  'Edit & sign',
  'Secure',
] as const;

export type ToolCategory = (typeof CATEGORIES)[number];

export type ToolEngine = 'local' | 'server';

/** How the API server runs a server tool, and the extension of what it sends back. */
export type ServerSpec =
  | { readonly kind: 'sync'; readonly endpoint: string; readonly outExt: string }
  | { readonly kind: 'queued'; readonly job: string; readonly outExt: string };

export type ToolClass = 'create' | 'convert' | 'transform' | 'editor';

/** What decides, at the moment of picking, where a tool opens. */
export interface RoutingContext {
  /** A user is signed in. */
  readonly signedIn: boolean;
  /** The system reports a network connection. */
  readonly online: boolean;
}

/**
 * What the shell lends a full-width editor that draws on pages: the document, and the zoom,
 * scroll target, current page and page count it shares with the plain viewer.
 */
export interface PageSurfaceProps {
  doc: DocumentRecord;
  zoom: number;
  scrollTarget: number | null;
  onScrollTarget(page: number | null): void;
  onCurrentPage(page: number): void;
  onPageCount(count: number): void;
  onClose(): void;
}

/** What the shell lends any tool surface. */
export interface ToolSurfaceProps extends PageSurfaceProps {
  /** The tool that opened the surface; surfaces shared by several tools tell them apart by it. */
  toolId: ToolId;
  /** Keeps the surface open over the revision whose bytes are `bytesId`, its own save. */
  onStaysOpenFor(bytesId: number): void;
  /** Present when the surface has another face to hand the same tool over to. */
  onHandOver?(): void;
}

/** A full-width surface of the document view, in place of the plain viewer. */
export interface ToolSurface {
  /** Names the surface in logs and tests. */
  readonly name: string;
  readonly Surface: ComponentType<ToolSurfaceProps>;
  /**
   * "document": one instance per document, which reads each new version itself; "revision": a
   * fresh instance for every version.
   */
  readonly keyedBy: 'document' | 'revision';
  /**
   * What a new revision of the document does to the surface: it "follows" the document, it
   * "closes", or it stays over its own save only ("stays-over-own-save").
   */
  readonly afterRevision: 'follows' | 'closes' | 'stays-over-own-save';
  /** Keeps a history of its own, so the document's undo and redo buttons stand aside. */
  readonly ownHistory: boolean;
  /** Draws on the pages in place of the viewer, so find does not apply. */
  readonly drawsOnPages: boolean;
  /** The rail highlights the tool while the surface is open. */
  readonly highlightsTool: boolean;
  /** The surface the same tool can hand over to (the text and markup faces of one editor). */
  handOver?(): ToolSurface;
}

/**
 * How most editors behave: a fresh one for every version, closed by any new version, with undo
 * of its own, drawing on the pages, its tool highlighted while it is open.
 */
export const EDITOR_SURFACE = {
  keyedBy: 'revision',
  afterRevision: 'closes',
  ownHistory: true,
  drawsOnPages: true,
  highlightsTool: true,
} as const satisfies Partial<ToolSurface>;

/** What the shell lends a panel in the document view's right-hand rail. */
export interface ToolPanelProps {
  tool: ToolDescriptor;
  doc: DocumentRecord;
  onClose(): void;
  /** Scrolls the viewer to a page. */
  onGoToPage(pageIndex: number): void;
  /** Keeps the panel open over the revision whose bytes are `bytesId`, to report on it. */
  onStaysOpenFor(bytesId: number): void;
}

export interface ToolPanel {
  /** Names the panel in logs and tests. */
  readonly name: string;
  readonly Panel: ComponentType<ToolPanelProps>;
}

/** A tool with no options: the next version of the document from its current bytes. */
export type OneClickOperation = (pdf: BlobHandle) => Promise<BlobHandle>;

/** Where a tool picked in the document view opens. */
export type ToolOpening =
  | { readonly place: 'surface'; readonly surface: ToolSurface }
  | { readonly place: 'dock'; readonly panel: ToolPanel }
  | { readonly place: 'one-click'; readonly operation: OneClickOperation };

/** What a create tool's page gets from the shell. */
export interface ToolPageProps {
  /** Opens a new PDF as a document tab under `name`; the window then shows it. */
  openResult(pdf: BlobHandle, name: string): Promise<void>;
}

interface ToolFacts {
  readonly id: ToolId;
  readonly name: string;
  readonly category: ToolCategory;
  readonly engine: ToolEngine;
  readonly blurb: string;
  /** Label of the run button of the server tool panel. */
  readonly verb?: string;
  readonly server?: ServerSpec;
}

/**
 * A tool that makes a new file from other input: it lives on the home screen and opens its own
 * page there, never in the rail next to an open document.
 */
export interface HomeTool extends ToolFacts {
  readonly placement: 'home';
  readonly page: ComponentType<ToolPageProps>;
}

/** A tool that works on the open document, listed in the document view's rail. */
export interface RailTool extends ToolFacts {
  readonly placement: 'rail';
  readonly class: Exclude<ToolClass, 'create'>;
  readonly opens: ToolOpening | ((context: RoutingContext) => ToolOpening);
}

export type ToolDescriptor = HomeTool | RailTool;

export function toolClass(tool: ToolDescriptor): ToolClass {
  return tool.placement === 'home' ? 'create' : tool.class;
}

/** Where a rail tool opens in the given context. */
export function openingOf(tool: RailTool, context: RoutingContext): ToolOpening {
  return typeof tool.opens === 'function' ? tool.opens(context) : tool.opens;
}

/** Label of a server tool's run button. */
export function runLabel(tool: ToolDescriptor): string {
  return tool.verb ?? 'Run';
}
