import type { DockPanelProps } from '../dock/types';
import { TextMarkPanel } from '../dock/TextMarkPanel';
import { addStamp } from './addStamp';

export function StampPanel(props: DockPanelProps) {
  return (
    <TextMarkPanel
      {...props}
      label="Stamp text"
      action="Add stamp"
      mark={(pdf, text) => addStamp(pdf, { text })}
    />
  );
}
