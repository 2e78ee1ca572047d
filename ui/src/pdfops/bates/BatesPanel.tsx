import { useState } from 'react';
import { BusyButton, Note } from '../../shell/widgets';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { addBatesNumbers } from './addBatesNumbers';
import { BatesFields } from './BatesFields';
import { batesRun } from './batesLabel';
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
      <BatesFields
        prefix={prefix}
        digits={digits}
        start={start}
        onChange={(change) => {
          if (change.prefix !== undefined) setPrefix(change.prefix);
          if (change.digits !== undefined) setDigits(change.digits);
          if (change.start !== undefined) setStart(change.start);
        }}
      />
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
