export {
  CATEGORIES,
  categoriesOf,
  DOCKED_TOOL_IDS,
  filterToolSections,
  findTool,
  groupOf,
  isDockedTool,
  isOneClickTool,
  matchesToolSearch,
  ONE_CLICK_TOOL_IDS,
  RAIL_GROUPS,
  railSections,
  railTools,
  runLabel,
  suggestedTools,
  toolClass,
  TOOLS,
  toolsByCategory,
  type RailGroup,
  type ServerSpec,
  type ToolCategory,
  type ToolClass,
  type ToolDescriptor,
  type ToolEngine,
  type ToolFilter,
  type ToolId,
  type ToolSection,
} from './registry';
export {
  opensToolPage,
  surfaceFor,
  type DockPanel,
  type MarkupMode,
  type RoutingContext,
  type ToolRoute,
  type ToolSurface,
} from './routing';
export {
  loadToolRecents,
  recordToolUse,
  TOOL_RECENTS_LIMIT,
  toolRecentsOf,
  useToolRecents,
  withRecentTool,
} from './recents';
export {
  forgetFormFieldCount,
  formFieldCount,
  knownFormFieldCount,
  NO_FORM_FIELDS_REASON,
  unavailableTools,
  useUnavailableTools,
} from './availability';
export { GLYPH_KEYS, toolIconOf, type GlyphKey, type ToolIconKind } from './glyphs';
export { ToolIcon, type ToolIconProps } from './ToolIcon';
export { ToolGroupTabs, type ToolGroupTabsProps } from './ToolGroupTabs';
export { ToolRail, type ToolRailProps } from './ToolRail';
export { ToolCard, type ToolCardProps } from './ToolCard';
export { AllToolsView, type AllToolsViewProps } from './AllToolsView';
export { ToolSuggestions, type ToolSuggestionsProps } from './ToolSuggestions';
