import type { ComponentType } from 'react';
import type { ToolPanel, ToolPanelProps } from '../../tools/descriptor';
import { ToolDock } from './ToolDock';
import type { DockPanelProps } from './types';

/** A rail panel in which `Body` works on the open document through the tool dock. */
export function dockedPanel(Body: ComponentType<DockPanelProps>, footer?: string): ToolPanel {
  function DockedPanel({ tool, doc, onClose, onStaysOpenFor }: ToolPanelProps) {
    return (
      <ToolDock
        title={tool.name}
        Body={Body}
        footer={footer}
        doc={doc}
        onClose={onClose}
        onStaysOpenFor={onStaysOpenFor}
      />
    );
  }
  return { name: 'tool-dock', Panel: DockedPanel };
}
