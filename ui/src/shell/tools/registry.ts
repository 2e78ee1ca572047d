// Every feature of the workspace is a tool with a fixed id. This table is the one place that says
// what each tool is called, where it runs and where it appears; the rail, the home screen and the
// shell's routing all read it, so its order is the order users see everywhere.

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

export interface ToolDescriptor {
  readonly id: string;
  readonly name: string;
  readonly category: ToolCategory;
  readonly engine: ToolEngine;
  readonly blurb: string;
  /** Label of the run button of the server tool panel. */
  readonly verb?: string;
  readonly server?: ServerSpec;
}

const OFFICE_TO_PDF: ServerSpec = {
  kind: 'sync',
  endpoint: '/convert/office-to-pdf',
  outExt: 'pdf',
};

const TABLE = [
  {
    id: 'merge-pdf',
    name: 'Merge PDF',
    category: 'Organize',
    engine: 'local',
    blurb: 'Combine several PDFs into one.',
  },
  {
    id: 'split-pdf',
    name: 'Split PDF',
    category: 'Organize',
    engine: 'local',
    blurb: 'Split into several PDFs by range, size or page.',
  },
  {
    id: 'organize-pdf',
    name: 'Organize pages',
    category: 'Organize',
    engine: 'local',
    blurb: 'Reorder, rotate and delete pages.',
  },
  {
    id: 'rotate-pdf',
    name: 'Rotate PDF',
    category: 'Organize',
    engine: 'local',
    blurb: 'Turn every page 90, 180 or 270 degrees.',
  },
  {
    id: 'extract-pages',
    name: 'Extract pages',
    category: 'Organize',
    engine: 'local',
    blurb: 'Keep only the pages you choose.',
  },
  {
    id: 'delete-pages',
    name: 'Delete pages',
    category: 'Organize',
    engine: 'local',
    blurb: 'Remove the pages you choose.',
  },
  {
    id: 'reverse-pages',
    name: 'Reverse pages',
    category: 'Organize',
    engine: 'local',
    blurb: 'Flip the page order back to front.',
  },
  {
    id: 'batch',
    name: 'Batch process',
    category: 'Organize',
    engine: 'local',
    blurb: 'Apply one tool to many PDFs at once.',
  },
  {
    id: 'images-to-pdf',
    name: 'Images to PDF',
    category: 'Create',
    engine: 'local',
    blurb: 'Turn photos or scans into a PDF.',
  },
  {
    id: 'scan-to-pdf',
    name: 'Scan to PDF',
    category: 'Create',
    engine: 'local',
    blurb: 'Clean up photographed pages into a crisp PDF.',
  },
  {
    // Runs through its own panel, not the generic server tool panel, so it has no server record.
    id: 'ask-pdf',
    name: 'Ask this PDF',
    category: 'Read',
    engine: 'server',
    blurb: 'Summarise it, or ask questions and get answers with page citations.',
  },
  {
    id: 'read-aloud',
    name: 'Read aloud',
    category: 'Read',
    engine: 'local',
    blurb: 'Have the document read out to you, following the page.',
  },
  {
    id: 'reflow',
    name: 'Reading mode',
    category: 'Read',
    engine: 'local',
    blurb: 'Reflow the text into one comfortable reading column.',
  },
  {
    id: 'word-to-pdf',
    name: 'Word to PDF',
    category: 'Convert',
    engine: 'server',
    blurb: 'Convert .docx to PDF.',
    server: OFFICE_TO_PDF,
  },
  {
    id: 'excel-to-pdf',
    name: 'Excel to PDF',
    category: 'Convert',
    engine: 'server',
    blurb: 'Convert .xlsx to PDF.',
    server: OFFICE_TO_PDF,
  },
  {
    id: 'powerpoint-to-pdf',
    name: 'PowerPoint to PDF',
    category: 'Convert',
    engine: 'server',
    blurb: 'Convert .pptx to PDF.',
    server: OFFICE_TO_PDF,
  },
  {
    id: 'pdf-to-word',
    name: 'PDF to Word',
    category: 'Convert',
    engine: 'server',
    blurb: 'Convert a PDF to an editable .docx.',
    verb: 'Convert',
    server: { kind: 'queued', job: 'pdf-to-word', outExt: 'docx' },
  },
  {
    id: 'pdf-to-excel',
    name: 'PDF to Excel',
    category: 'Convert',
    engine: 'server',
    blurb: 'Extract tables into a .xlsx.',
    verb: 'Convert',
    server: { kind: 'queued', job: 'pdf-to-excel', outExt: 'xlsx' },
  },
  {
    id: 'pdf-to-powerpoint',
    name: 'PDF to PowerPoint',
    category: 'Convert',
    engine: 'server',
    blurb: 'Turn a PDF into editable slides.',
    verb: 'Convert',
    server: { kind: 'queued', job: 'pdf-to-powerpoint', outExt: 'pptx' },
  },
  {
    id: 'pdf-to-text',
    name: 'PDF to Text',
    category: 'Convert',
    engine: 'server',
    blurb: 'Extract the text of a PDF.',
    verb: 'Extract text',
    server: { kind: 'queued', job: 'pdf-to-text', outExt: 'txt' },
  },
  {
    id: 'pdf-to-jpg',
    name: 'PDF to JPG',
    category: 'Convert',
    engine: 'server',
    blurb: 'Export each page as a JPG (zip).',
    verb: 'Export as JPG',
    server: { kind: 'queued', job: 'pdf-to-jpg', outExt: 'zip' },
  },
  {
    id: 'pdf-to-png',
    name: 'PDF to PNG',
    category: 'Convert',
    engine: 'server',
    blurb: 'Export each page as a PNG (zip).',
    verb: 'Export as PNG',
    server: { kind: 'queued', job: 'pdf-to-png', outExt: 'zip' },
  },
  {
    id: 'ocr-pdf',
    name: 'OCR PDF',
    category: 'Convert',
    engine: 'server',
    blurb: 'Make a scanned PDF searchable.',
    verb: 'Make searchable',
    server: { kind: 'queued', job: 'ocr-pdf', outExt: 'pdf' },
  },
  {
    id: 'compress-pdf',
    name: 'Compress PDF',
    category: 'Optimize',
    engine: 'local',
    blurb: 'Shrink a PDF on your device.',
  },
  {
    id: 'crop-pdf',
    name: 'Crop PDF',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Trim margins or keep a region.',
  },
  {
    id: 'watermark-pdf',
    name: 'Watermark PDF',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Stamp text across every page.',
  },
  {
    id: 'page-numbers',
    name: 'Add page numbers',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Number the pages of a PDF.',
  },
  {
    id: 'bates-numbering',
    name: 'Bates numbering',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Add sequential Bates numbers for legal document sets.',
  },
  {
    id: 'stamp-pdf',
    name: 'Stamp',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Stamp CONFIDENTIAL, DRAFT or your own text.',
  },
  {
    id: 'flatten-pdf',
    name: 'Flatten form',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Lock form fields into the page so values cannot change.',
  },
  {
    id: 'edit-pdf',
    name: 'Edit PDF',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Retype the words already there, or add text, notes and highlights.',
  },
  {
    id: 'sign-pdf',
    name: 'Fill & sign',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Draw or type a signature onto a PDF.',
  },
  {
    id: 'fill-form',
    name: 'Fill form',
    category: 'Edit & sign',
    engine: 'local',
    blurb: 'Complete a PDF form’s interactive fields.',
  },
  {
    id: 'redact-pdf',
    name: 'Redact PDF',
    category: 'Secure',
    engine: 'local',
    blurb: 'Permanently black out sensitive content.',
  },
  {
    id: 'remove-metadata',
    name: 'Metadata',
    category: 'Secure',
    engine: 'local',
    blurb: 'View, edit or strip author, title and hidden info.',
  },
  {
    id: 'protect-pdf',
    name: 'Protect PDF',
    category: 'Secure',
    engine: 'server',
    blurb: 'Add an open password (AES-256).',
    verb: 'Protect',
    server: { kind: 'sync', endpoint: '/convert/protect', outExt: 'pdf' },
  },
  {
    id: 'unlock-pdf',
    name: 'Unlock PDF',
    category: 'Secure',
    engine: 'server',
    blurb: 'Remove a password or restrictions.',
    verb: 'Unlock',
    server: { kind: 'sync', endpoint: '/convert/unlock', outExt: 'pdf' },
  },
] as const satisfies readonly ToolDescriptor[];

export type ToolId = (typeof TABLE)[number]['id'];

/** All tools, in the order every list shows them. */
export const TOOLS: readonly ToolDescriptor[] = TABLE;

const BY_ID: ReadonlyMap<string, ToolDescriptor> = new Map(TOOLS.map((tool) => [tool.id, tool]));

// Older builds and links used this id for the text editor.
const ALIASES: Readonly<Record<string, ToolId>> = { 'edit-text': 'edit-pdf' };

export function findTool(id: string): ToolDescriptor | undefined {
  return BY_ID.get(Object.hasOwn(ALIASES, id) ? (ALIASES[id] as string) : id);
}

/** Label of a server tool's run button. */
export function runLabel(tool: ToolDescriptor): string {
  return tool.verb ?? 'Run';
}

// ── Classes: where a tool opens ────────────────────────────────────────────────────────────────

export type ToolClass = 'create' | 'convert' | 'transform' | 'editor';

// These make a new file from other input rather than changing the open document.
const CREATE_IDS: ReadonlySet<string> = new Set<ToolId>([
  'images-to-pdf',
  'scan-to-pdf',
  'word-to-pdf',
  'excel-to-pdf',
  'powerpoint-to-pdf',
  'batch',
]);

const TRANSFORM_IDS: ReadonlySet<string> = new Set<ToolId>([
  'rotate-pdf',
  'page-numbers',
  'bates-numbering',
  'stamp-pdf',
  'flatten-pdf',
  'watermark-pdf',
  'remove-metadata',
  'compress-pdf',
  'crop-pdf',
  'split-pdf',
  'merge-pdf',
  'extract-pages',
  'delete-pages',
  'reverse-pages',
]);

const EDITOR_IDS: ReadonlySet<string> = new Set<ToolId>([
  'organize-pdf',
  'edit-pdf',
  'sign-pdf',
  'redact-pdf',
]);

// The order of the checks matters: the office conversions are server tools but still "create".
export function toolClass(tool: ToolDescriptor): ToolClass {
  if (CREATE_IDS.has(tool.id)) return 'create';
  if (tool.engine === 'server') return 'convert';
  if (TRANSFORM_IDS.has(tool.id)) return 'transform';
  if (EDITOR_IDS.has(tool.id)) return 'editor';
  return 'transform';
}

/** Tools whose options panel opens in the right-hand rail of the document view. */
export const DOCKED_TOOL_IDS: readonly ToolId[] = [
  'rotate-pdf',
  'watermark-pdf',
  'compress-pdf',
  'split-pdf',
  'merge-pdf',
  'extract-pages',
  'delete-pages',
  'bates-numbering',
  'stamp-pdf',
  'remove-metadata',
  'protect-pdf',
  'unlock-pdf',
];

/** Tools that run on the active document at once, with no options to choose. */
export const ONE_CLICK_TOOL_IDS: readonly ToolId[] = [
  'page-numbers',
  'reverse-pages',
  'flatten-pdf',
];

export function isDockedTool(id: string): boolean {
  return (DOCKED_TOOL_IDS as readonly string[]).includes(id);
}

export function isOneClickTool(id: string): boolean {
  return (ONE_CLICK_TOOL_IDS as readonly string[]).includes(id);
}

// ── Rail groups ────────────────────────────────────────────────────────────────────────────────

export const RAIL_GROUPS = [
  'All tools',
  'Read',
  'Edit & sign',
  'Convert',
  'Organize',
  'Secure',
] as const;

export type RailGroup = (typeof RAIL_GROUPS)[number];

// Only "All tools" ever shows the "Create" tools' category.
const GROUP_CATEGORIES: Readonly<Record<RailGroup, readonly ToolCategory[]>> = {
  'All tools': CATEGORIES,
  Read: ['Read'],
  'Edit & sign': ['Edit & sign'],
  Convert: ['Convert'],
  Organize: ['Organize', 'Optimize'],
  Secure: ['Secure'],
};

export function categoriesOf(group: RailGroup): readonly ToolCategory[] {
  return GROUP_CATEGORIES[group];
}

/** The tab that moves the rail to a picked tool: the first specific group holding it. */
export function groupOf(id: string): RailGroup {
  const tool = findTool(id);
  if (!tool) return 'All tools';
  const group = RAIL_GROUPS.find(
    (candidate) => candidate !== 'All tools' && GROUP_CATEGORIES[candidate].includes(tool.category),
  );
  return group ?? 'All tools';
}

export interface ToolSection {
  /** Shown above the tools; null where the list has no headings. */
  readonly heading: ToolCategory | null;
  readonly tools: readonly ToolDescriptor[];
}

/** Tools of the given categories grouped by category, in category and table order, none empty. */
function sectionsByCategory(
  tools: readonly ToolDescriptor[],
  categories: readonly ToolCategory[] = CATEGORIES,
): { heading: ToolCategory; tools: ToolDescriptor[] }[] {
  return categories
    .map((category) => ({
      heading: category,
      tools: tools.filter((tool) => tool.category === category),
    }))
    .filter((section) => section.tools.length > 0);
}

// The rail lives next to an open document, so tools that make a new file from other input stay
// on the home screen.
const RAIL_TOOLS = TOOLS.filter((tool) => toolClass(tool) !== 'create');

/** What the rail lists under a tab: headed by category under "All tools", one plain list otherwise. */
export function railSections(group: RailGroup): readonly ToolSection[] {
  if (group === 'All tools') return sectionsByCategory(RAIL_TOOLS);
  const categories = GROUP_CATEGORIES[group];
  return [
    { heading: null, tools: RAIL_TOOLS.filter((tool) => categories.includes(tool.category)) },
  ];
}

/** The rail's tools for a tab, flattened. */
export function railTools(group: RailGroup): readonly ToolDescriptor[] {
  return railSections(group).flatMap((section) => section.tools);
}

/** Every tool by category, "Create" included, as the home screen's tools view shows them. */
export function toolsByCategory(tools: readonly ToolDescriptor[] = TOOLS): readonly ToolSection[] {
  return sectionsByCategory(tools);
}

// ── Home screen: search and suggestions ────────────────────────────────────────────────────────

export function matchesToolSearch(tool: ToolDescriptor, query: string): boolean {
  return `${tool.name} ${tool.blurb}`.toLowerCase().includes(query.toLowerCase());
}

export type ToolFilter = 'all' | 'sign-in';

/** The home screen's tools view after its search field and its chip. */
export function filterToolSections(query: string, filter: ToolFilter): readonly ToolSection[] {
  return toolsByCategory(
    TOOLS.filter(
      (tool) => (filter === 'all' || tool.engine === 'server') && matchesToolSearch(tool, query),
    ),
  );
}

// What a first-time user most likely came for.
const DEFAULT_SUGGESTIONS: readonly ToolId[] = [
  'merge-pdf',
  'sign-pdf',
  'compress-pdf',
  'images-to-pdf',
];

/** Up to `count` tools: the recently used ones first, then the defaults, each tool once. */
export function suggestedTools(recents: readonly string[], count: number): ToolDescriptor[] {
  const picked: ToolDescriptor[] = [];
  for (const id of [...recents, ...DEFAULT_SUGGESTIONS]) {
    if (picked.length >= count) break;
    // Ids of tools that no longer exist may linger in old settings files.
    const tool = findTool(id);
    if (tool && !picked.includes(tool)) picked.push(tool);
  }
  return picked;
}
