import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PagePreview, type PagePreviewProps } from './PagePreview';

afterEach(cleanup);

function preview(props: Partial<PagePreviewProps> = {}) {
  const actions = { onClose: vi.fn(), onPrevious: vi.fn(), onNext: vi.fn() };
  render(
    <PagePreview image="blob:page-3" label="Page 3" position="3 of 10" {...actions} {...props} />,
  );
  return actions;
}

const key = (name: string) => {
  const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
  window.dispatchEvent(event);
  return event;
};

describe('PagePreview', () => {
  it('is a dialog labelled with its label that focuses its close button', () => {
    preview();
    const dialog = screen.getByRole('dialog', { name: 'Page 3' });
    expect(dialog.textContent).toContain('3 of 10');
    const close = screen.getByRole('button', { name: 'Close preview' });
    expect(close.title).toBe('Close preview (Esc)');
    expect(document.activeElement).toBe(close);
    expect(screen.getByRole('img', { name: 'Page 3' }).getAttribute('src')).toBe('blob:page-3');
  });

  it('steps with its buttons and with the arrow keys anywhere in the window', () => {
    const actions = preview();
    expect(screen.getByRole('button', { name: 'Previous page' }).title).toBe('Previous page (←)');
    expect(screen.getByRole('button', { name: 'Next page' }).title).toBe('Next page (→)');
    fireEvent.click(screen.getByRole('button', { name: 'Previous page' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next page' }));
    expect(key('ArrowLeft').defaultPrevented).toBe(true);
    expect(key('ArrowRight').defaultPrevented).toBe(true);
    expect(actions.onPrevious).toHaveBeenCalledTimes(2);
    expect(actions.onNext).toHaveBeenCalledTimes(2);
    expect(actions.onClose).not.toHaveBeenCalled();
  });

  it('offers no step that was not given, and leaves its key alone', () => {
    preview({ onPrevious: undefined, onNext: undefined });
    expect(screen.queryByRole('button', { name: 'Previous page' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Next page' })).toBeNull();
    expect(key('ArrowLeft').defaultPrevented).toBe(false);
  });

  it.each([
    ['Escape', (_: HTMLElement) => key('Escape')],
    [
      'the close button',
      () => fireEvent.click(screen.getByRole('button', { name: 'Close preview' })),
    ],
    [
      'a press on the backdrop',
      (dialog: HTMLElement) => fireEvent.mouseDown(dialog.parentElement as HTMLElement),
    ],
  ])('closes on %s', (_, close) => {
    const actions = preview();
    close(screen.getByRole('dialog'));
    expect(actions.onClose).toHaveBeenCalledTimes(1);
  });

  it('does not close on a press inside the dialog', () => {
    const actions = preview();
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(actions.onClose).not.toHaveBeenCalled();
  });

  it('shows no image while it loads', () => {
    preview({ image: null });
    expect(screen.queryByRole('img')).toBeNull();
  });

  it.each([
    { rotation: 0, sideways: false },
    { rotation: 90, sideways: true },
    { rotation: 180, sideways: false },
    { rotation: 270, sideways: true },
    { rotation: -90, sideways: true },
  ])('turns the image by $rotation° (fitted sideways: $sideways)', ({ rotation, sideways }) => {
    preview({ rotation });
    const image = screen.getByRole('img', { name: 'Page 3' });
    expect(image.style.transform).toBe(`rotate(${rotation}deg)`);
    expect(image.classList.contains('page-preview-sideways')).toBe(sideways);
  });

  it('carries the extra actions in its bar', () => {
    const rotate = vi.fn();
    preview({ actions: <button onClick={rotate}>Rotate right</button> });
    fireEvent.click(screen.getByRole('button', { name: 'Rotate right' }));
    expect(rotate).toHaveBeenCalled();
  });
});
