import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { NormRect } from '../../shell/rendering';
import { CropOverlay } from './CropOverlay';

afterEach(cleanup);

const START: NormRect = { nx: 0.2, ny: 0.3, nw: 0.4, nh: 0.5 };

function overlay(rect = START) {
  const onChange = vi.fn();
  const view = render(<CropOverlay rect={rect} width={200} height={400} onChange={onChange} />);
  const grip = (name: string) =>
    view.container.querySelector(`[data-grip="${name}"]`) as HTMLElement;
  return { onChange, grip, view };
}

const last = (fn: ReturnType<typeof vi.fn>) => fn.mock.calls.at(-1)?.[0] as NormRect;

describe('the crop overlay', () => {
  it('places the box by fractions of the page, with four corner handles', () => {
    const { grip, view } = overlay();
    const box = grip('move');
    expect([box.style.left, box.style.top, box.style.width, box.style.height]).toEqual([
      '20%',
      '30%',
      '40%',
      '50%',
    ]);
    expect(
      [...view.container.querySelectorAll('.crop-handle')].map((h) => h.getAttribute('data-grip')),
    ).toEqual(['top-left', 'top-right', 'bottom-left', 'bottom-right']);
  });

  it('moves the box by the pointer’s travel in fractions of the page size, clamped to it', () => {
    const { onChange, grip } = overlay();
    const box = grip('move');
    fireEvent.pointerDown(box, { pointerId: 1, button: 0, clientX: 50, clientY: 50 });
    fireEvent.pointerMove(box, { pointerId: 1, clientX: 70, clientY: 90 });
    expect(last(onChange).nx).toBeCloseTo(0.3);
    expect(last(onChange).ny).toBeCloseTo(0.4);
    // Measured from where the drag began, not from the last move.
    fireEvent.pointerMove(box, { pointerId: 1, clientX: 500, clientY: 50 });
    expect(last(onChange)).toEqual({ nx: 0.6, ny: 0.3, nw: 0.4, nh: 0.5 });
    fireEvent.pointerUp(box, { pointerId: 1 });
    const moves = onChange.mock.calls.length;
    fireEvent.pointerMove(box, { pointerId: 1, clientX: 10, clientY: 10 });
    expect(onChange).toHaveBeenCalledTimes(moves);
  });

  it('drags a corner without moving the box, and keeps the 0.05 minimum', () => {
    const { onChange, grip } = overlay();
    const handle = grip('top-left');
    fireEvent.pointerDown(handle, { pointerId: 3, button: 0, clientX: 40, clientY: 120 });
    fireEvent.pointerMove(handle, { pointerId: 3, clientX: 1000, clientY: 1000 });
    const dragged = last(onChange);
    expect(dragged.nx + dragged.nw).toBeCloseTo(0.6);
    expect(dragged.ny + dragged.nh).toBeCloseTo(0.8);
    expect(dragged.nw).toBeCloseTo(0.05);
    expect(dragged.nh).toBeCloseTo(0.05);
  });

  it('ignores other buttons and other pointers', () => {
    const { onChange, grip } = overlay();
    fireEvent.pointerDown(grip('move'), { pointerId: 1, button: 2, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(grip('move'), { pointerId: 1, clientX: 20, clientY: 20 });
    fireEvent.pointerDown(grip('move'), { pointerId: 1, button: 0, clientX: 0, clientY: 0 });
    fireEvent.pointerMove(grip('move'), { pointerId: 2, clientX: 20, clientY: 20 });
    expect(onChange).not.toHaveBeenCalled();
  });
});
