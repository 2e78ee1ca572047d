import { useState } from 'react';
import type { BlobHandle } from '../../bridge';
import { BusyButton, LabelledField } from '../../shell/widgets';
import type { DockPanelProps } from './types';

export interface TextMarkPanelProps extends DockPanelProps {
  label: string;
  action: string;
  mark(pdf: BlobHandle, text: string): Promise<BlobHandle>;
}

/** A panel that writes one line of text onto every page: the watermark and the stamp. */
export function TextMarkPanel({ busy, apply, label, action, mark }: TextMarkPanelProps) {
  const [text, setText] = useState('CONFIDENTIAL');
  const trimmed = text.trim();
  return (
    <div className="dock-panel">
      <LabelledField label={label}>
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
        onClick={() => apply((pdf) => mark(pdf, trimmed))}
      >
        {action}
      </BusyButton>
    </div>
  );
}
