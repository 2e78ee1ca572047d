import { useEffect, useId, useRef, useState, type PointerEvent } from 'react';
import { logFailure } from '../../bridge';
import { pickFiles } from '../../bridge/dialogs';
import { Note } from '../../shell/widgets';
import {
  loadPicture,
  PAD_HEIGHT,
  PAD_PEN,
  PAD_WIDTH,
  padPlacement,
  prepareUpload,
  UNREADABLE_IMAGE,
} from './picture';
import './signature.css';

export interface SignaturePadProps {
  /** Drawn into the pad, fitted, whenever it changes; not reported back. */
  startPicture: string | null;
  /** A new signature as a PNG data URL, or null once the pad is cleared. */
  onSignature(dataUrl: string | null): void;
}

function contextOf(canvas: HTMLCanvasElement | null): CanvasRenderingContext2D | null {
  // A canvas without a 2D context (test environments) simply draws nothing.
  try {
    return canvas?.getContext('2d') ?? null;
  } catch {
    return null;
  }
}

function drawFitted(context: CanvasRenderingContext2D, picture: HTMLImageElement): void {
  const place = padPlacement(
    picture.naturalWidth || picture.width,
    picture.naturalHeight || picture.height,
  );
  context.drawImage(picture, place.x, place.y, place.width, place.height);
}

/** The pad on which a signature is drawn with the pointer or put from an image file. */
export function SignaturePad({ startPicture, onSignature }: SignaturePadProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const last = useRef<{ x: number; y: number; pointerId: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const labelId = useId();
  const report = useRef(onSignature);
  report.current = onSignature;

  useEffect(() => {
    if (!startPicture) return;
    let current = true;
    loadPicture(startPicture).then(
      (picture) => {
        const context = contextOf(canvas.current);
        if (!current || !context) return;
        context.clearRect(0, 0, PAD_WIDTH, PAD_HEIGHT);
        drawFitted(context, picture);
      },
      // A stored picture that cannot be decoded leaves the pad as it was.
      logFailure,
    );
    return () => {
      current = false;
    };
  }, [startPicture]);

  const padPoint = (event: PointerEvent<HTMLCanvasElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return {
      x: ((event.clientX - box.left) * PAD_WIDTH) / (box.width || PAD_WIDTH),
      y: ((event.clientY - box.top) * PAD_HEIGHT) / (box.height || PAD_HEIGHT),
    };
  };

  const press = (event: PointerEvent<HTMLCanvasElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture?.(event.pointerId);
    last.current = { ...padPoint(event), pointerId: event.pointerId };
  };

  const move = (event: PointerEvent<HTMLCanvasElement>) => {
    const from = last.current;
    if (!from || from.pointerId !== event.pointerId) return;
    const to = padPoint(event);
    const context = contextOf(canvas.current);
    if (context) {
      context.strokeStyle = PAD_PEN.color;
      context.lineWidth = PAD_PEN.width;
      context.lineCap = 'round';
      context.beginPath();
      context.moveTo(from.x, from.y);
      context.lineTo(to.x, to.y);
      context.stroke();
    }
    last.current = { ...to, pointerId: event.pointerId };
  };

  const release = (event: PointerEvent<HTMLCanvasElement>) => {
    if (last.current?.pointerId !== event.pointerId) return;
    last.current = null;
    if (canvas.current) report.current(canvas.current.toDataURL('image/png'));
  };

  const clear = () => {
    contextOf(canvas.current)?.clearRect(0, 0, PAD_WIDTH, PAD_HEIGHT);
    setError(null);
    report.current(null);
  };

  const upload = async () => {
    setError(null);
    try {
      const [file] = await pickFiles('image');
      if (!file) return;
      const picture = await loadPicture(await prepareUpload(file));
      const context = contextOf(canvas.current);
      if (!context || !canvas.current) return;
      context.clearRect(0, 0, PAD_WIDTH, PAD_HEIGHT);
      drawFitted(context, picture);
      report.current(canvas.current.toDataURL('image/png'));
    } catch (failure) {
      logFailure(failure);
      setError(UNREADABLE_IMAGE);
    }
  };

  return (
    <div className="signature-pad">
      <span className="field-caption" id={labelId}>
        Draw your signature, or upload an image of it
      </span>
      <canvas
        ref={canvas}
        className="signature-canvas"
        width={PAD_WIDTH}
        height={PAD_HEIGHT}
        aria-labelledby={labelId}
        onPointerDown={press}
        onPointerMove={move}
        onPointerUp={release}
        onPointerCancel={release}
      />
      <div className="dock-actions">
        <button type="button" className="button" onClick={() => void upload()}>
          Upload image
        </button>
        <button type="button" className="button" onClick={clear}>
          Clear
        </button>
      </div>
      {error && <Note kind="error">{error}</Note>}
      <p className="dock-line">Saved for next time.</p>
    </div>
  );
}
