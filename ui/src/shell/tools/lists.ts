// How the tools are grouped and ordered on screen: the rail's tabs, the home screen's tools view
// and its suggestions. What each tool is comes from its descriptor, through the registry.
import {
  CATEGORIES,
  type ToolCategory,
  type ToolDescriptor,
  type ToolId,
} from '../../tools/descriptor';
import { findTool, TOOLS } from '../../tools/registry';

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
const RAIL_TOOLS = TOOLS.filter((tool) => tool.placement === 'rail');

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
