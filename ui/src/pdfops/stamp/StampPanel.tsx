import { useState } from 'react';
import { BusyButton, LabelledField } from '../../shell/widgets';
import type { DockPanelProps } from '../dock/types';
import { addStamp } from './addStamp';

export function StampPanel({ busy, apply }: DockPanelProps) {
  const [text, setText] = useState('CONFIDENTIAL');
  const trimmed = text.trim();
  return (
    <div className="dock-panel">
      <LabelledField label="Stamp text">
        <input
          className="dock-input"
          type="text"
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
      </LabelledField>
      <BusyButton
        busy={busy}
        disabled={trimmed === ''}
        onClick={() => apply((pdf) => addStamp(pdf, { text: trimmed }))}
      >
        Add stamp
      </BusyButton>
    </div>
  );
}
