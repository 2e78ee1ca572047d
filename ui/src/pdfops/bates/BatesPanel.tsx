import { useState } from 'react';
import { BusyButton, LabelledField, Note } from '../../shell/widgets';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { addBatesNumbers } from './addBatesNumbers';
import { batesRun, clampDigits, clampStart, DIGITS_MAX, DIGITS_MIN } from './batesLabel';
import './bates.css';

/** Prefix and running number in the bottom-right corner of every page. */
export function BatesPanel({ doc, busy, apply }: DockPanelProps) {
  const [prefix, setPrefix] = useState('');
  const [digits, setDigits] = useState(6);
  const [start, setStart] = useState(1);

  const pageCount = doc.renderer.meta.length;
  const { first, last, outgrowsDigits } = batesRun(prefix, start, digits, pageCount);

  const stamp = () => {
    const options = { prefix: prefix.trim(), digits, start };
    apply(async (pdf) => (await addBatesNumbers(pdf, options)).result);
  };

  return (
    <div className="dock-panel">
      <LabelledField label="Prefix (optional)">
        <input
          className="dock-input"
          type="text"
          placeholder="e.g. ABC"
          value={prefix}
          onChange={(event) => setPrefix(event.target.value)}
        />
      </LabelledField>
      <LabelledField label="Digits">
        <input
          className="dock-input"
          type="number"
          min={DIGITS_MIN}
          max={DIGITS_MAX}
          value={digits}
          onChange={(event) => setDigits(clampDigits(event.target.valueAsNumber))}
        />
      </LabelledField>
      <LabelledField label="Start at">
        <input
          className="dock-input"
          type="number"
          min={0}
          value={start}
          onChange={(event) => setStart(clampStart(event.target.valueAsNumber))}
        />
      </LabelledField>
      <Note kind="info" className="bates-note">
        This run will stamp <strong>{first}</strong> to <strong>{last}</strong> across{' '}
        {counted(pageCount, 'page', 'pages')}.
      </Note>
      {outgrowsDigits && (
        <Note kind="warn">
          {`The run passes ${digits} digits, so the numbers will not sort correctly. Use more digits.`}
        </Note>
      )}
      <BusyButton busy={busy} onClick={stamp}>
        Add Bates numbers
      </BusyButton>
    </div>
  );
}
