import type { DockPanelProps } from '../dock/types';
import { TextMarkPanel } from '../dock/TextMarkPanel';
import { addWatermark } from './addWatermark';

export function WatermarkPanel(props: DockPanelProps) {
  return (
    <TextMarkPanel
      {...props}
      label="Watermark text"
      action="Add watermark"
      mark={(pdf, text) => addWatermark(pdf, { text })}
    />
  );
}
