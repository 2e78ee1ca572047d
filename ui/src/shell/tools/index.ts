export {
  CATEGORIES,
  runLabel,
  toolClass,
  type RoutingContext,
  type ServerSpec,
  type ToolCategory,
  type ToolClass,
  type ToolDescriptor,
  type ToolEngine,
  type ToolId,
  type ToolOpening,
} from '../../tools/descriptor';
export { findTool, toolById, TOOLS } from '../../tools/registry';
export {
  categoriesOf,
  filterToolSections,
  groupOf,
  matchesToolSearch,
  RAIL_GROUPS,
  railSections,
  railTools,
  suggestedTools,
  toolsByCategory,
  type RailGroup,
  type ToolFilter,
  type ToolSection,
} from './lists';
export { surfaceFor } from './routing';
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
