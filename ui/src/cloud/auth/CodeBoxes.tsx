import { useEffect, useRef, type KeyboardEvent } from 'react';
import {
  arrowFrom,
  backspaceInBox,
  CODE_LENGTH,
  pasteCode,
  typeIntoBox,
  type CodeState,
} from './signInRules';

export interface CodeBoxesProps {
  code: string;
  onChange(code: string): void;
  disabled?: boolean;
}

const BOXES = Array.from({ length: CODE_LENGTH }, (_, index) => index);

/** Six one-digit boxes that read as one code; the first has the focus at the start. */
export function CodeBoxes({ code, onChange, disabled }: CodeBoxesProps) {
  const boxes = useRef<(HTMLInputElement | null)[]>([]);
  const latestCode = useRef(code);
  latestCode.current = code;

  // Disabled boxes cannot hold the focus: once a request is over, it comes back to the box
  // after the last digit (the first box at the start).
  useEffect(() => {
    if (disabled) return;
    const inside = boxes.current.some((box) => box === document.activeElement);
    if (!inside) boxes.current[Math.min(latestCode.current.length, CODE_LENGTH - 1)]?.focus();
  }, [disabled]);

  const apply = (next: CodeState) => {
    onChange(next.code);
    boxes.current[next.focus]?.focus();
  };

  const onKeyDown = (box: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Backspace') {
      event.preventDefault();
      apply(backspaceInBox(code, box));
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      event.preventDefault();
      boxes.current[arrowFrom(box, event.key)]?.focus();
    }
  };

  return (
    <div className="signin-code" role="group" aria-label="Verification code">
      {BOXES.map((box) => (
        <input
          key={box}
          ref={(element) => {
            boxes.current[box] = element;
          }}
          className="signin-code-box"
          inputMode="numeric"
          autoComplete={box === 0 ? 'one-time-code' : 'off'}
          aria-label={`Digit ${box + 1}`}
          maxLength={CODE_LENGTH}
          disabled={disabled}
          value={code[box] ?? ''}
          onFocus={(event) => event.currentTarget.select()}
          onChange={(event) => apply(typeIntoBox(code, box, event.currentTarget.value))}
          onKeyDown={(event) => onKeyDown(box, event)}
          onPaste={(event) => {
            event.preventDefault();
            apply(pasteCode(event.clipboardData.getData('text')));
          }}
        />
      ))}
    </div>
  );
}
