import { openingOf, type RoutingContext, type ToolOpening } from '../../tools/descriptor';
import { findTool } from '../../tools/registry';

/**
 * Where a tool picked in the document view opens; null for an id that names no tool of the rail.
 * Whether the pick is allowed at all (availability, a password-protected document) is decided
 * before.
 */
export function surfaceFor(toolId: string, context: RoutingContext): ToolOpening | null {
  const tool = findTool(toolId);
  return tool?.placement === 'rail' ? openingOf(tool, context) : null;
}
