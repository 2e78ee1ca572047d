// Test support for the rail panels: a tool's panel as the shell shows it, found through the
// registry, so the title and the panel are those the tool's descriptor names.
import { render } from '@testing-library/react';
import type { DocumentRecord } from '../../shell/store';
import { openingOf, type ToolId, type ToolPanelProps } from '../../tools/descriptor';
import { toolById } from '../../tools/registry';

export function renderToolPanel(
  toolId: ToolId,
  doc: DocumentRecord,
  props: Partial<Omit<ToolPanelProps, 'tool' | 'doc'>> = {},
) {
  const tool = toolById(toolId);
  const opening =
    tool.placement === 'rail' ? openingOf(tool, { signedIn: false, online: false }) : null;
  if (opening?.place !== 'dock') throw new Error(`${toolId} has no rail panel`);
  const { Panel } = opening.panel;
  const element = (shown: DocumentRecord) => (
    <Panel
      tool={tool}
      doc={shown}
      onClose={() => {}}
      onGoToPage={() => {}}
      onStaysOpenFor={() => {}}
      {...props}
    />
  );
  const view = render(element(doc));
  return { ...view, showDocument: (next: DocumentRecord) => view.rerender(element(next)) };
}
