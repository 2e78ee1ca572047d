import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Dialog } from './Dialog';

afterEach(cleanup);

function Harness({
  closable = true,
  onClose = () => {},
  children,
}: {
  closable?: boolean;
  onClose?: () => void;
  children?: ReactNode;
}) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Show
      </button>
      <button type="button">Elsewhere</button>
      {open && (
        <Dialog
          label="Test dialog"
          closable={closable}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        >
          {children ?? (
            <>
              <input aria-label="First" />
              <button type="button" disabled>
                Disabled
              </button>
              <input type="hidden" />
              <button type="button" style={{ display: 'none' }}>
                Hidden
              </button>
              <span hidden>
                <button type="button">In hidden</button>
              </span>
              <div tabIndex={-1}>Not tabbable</div>
              <div tabIndex={0}>Middle</div>
              <a href="#x">Link</a>
              <button type="button">Last</button>
            </>
          )}
        </Dialog>
      )}
    </>
  );
}

function open(ui = <Harness />) {
  render(ui);
  const show = screen.getByRole('button', { name: 'Show' });
  act(() => show.focus());
  fireEvent.click(show);
  return show;
}

const tab = (shiftKey = false) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey });
const focused = () =>
  document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label');

describe('Dialog', () => {
  it('is a labelled modal dialog that takes focus and gives it back on closing', () => {
    const show = open();
    const dialog = screen.getByRole('dialog', { name: 'Test dialog' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.activeElement).toBe(screen.getByLabelText('First'));

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(show);
  });

  it('cycles Tab and Shift+Tab over the visible, enabled elements and wraps at both ends', () => {
    open();
    tab();
    expect(focused()).toBe('Middle');
    tab();
    expect(focused()).toBe('Link');
    tab();
    expect(focused()).toBe('Last');
    tab();
    expect(focused()).toBe('First');
    tab(true);
    expect(focused()).toBe('Last');
    tab(true);
    expect(focused()).toBe('Link');
  });

  it('brings focus from outside to the first element on Tab, the last on Shift+Tab', () => {
    open();
    const elsewhere = screen.getByRole('button', { name: 'Elsewhere' });
    act(() => elsewhere.focus());
    tab();
    expect(focused()).toBe('First');
    act(() => elsewhere.focus());
    tab(true);
    expect(focused()).toBe('Last');
  });

  it('focuses itself when it has nothing focusable, and then Tab does nothing', () => {
    open(<Harness>{<p>Only text</p>}</Harness>);
    const dialog = screen.getByRole('dialog');
    expect(document.activeElement).toBe(dialog);
    const event = new KeyboardEvent('keydown', { key: 'Tab', bubbles: true, cancelable: true });
    dialog.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(dialog);
  });

  it('closes on Escape, which goes no further', () => {
    const onClose = vi.fn();
    const later = vi.fn();
    window.addEventListener('keydown', later);
    open(<Harness onClose={onClose} />);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    window.removeEventListener('keydown', later);
    expect(onClose).toHaveBeenCalledOnce();
    expect(later).not.toHaveBeenCalled();
  });

  it('closes on a press on the backdrop, not on the dialog', () => {
    const onClose = vi.fn();
    open(<Harness onClose={onClose} />);
    const dialog = screen.getByRole('dialog');
    fireEvent.mouseDown(dialog);
    fireEvent.mouseDown(screen.getByText('Middle'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(dialog.parentElement!);
    expect(onClose).toHaveBeenCalledOnce();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('stays open on Escape and the backdrop while not closable', () => {
    const onClose = vi.fn();
    open(<Harness closable={false} onClose={onClose} />);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    fireEvent.mouseDown(screen.getByRole('dialog').parentElement!);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('leaves keys to the innermost of two open dialogs', () => {
    const outer = vi.fn();
    const inner = vi.fn();
    function Nested() {
      const [second, setSecond] = useState(false);
      return (
        <Dialog label="Outer" onClose={outer}>
          <button type="button" onClick={() => setSecond(true)}>
            Outer button
          </button>
          {second && (
            <Dialog label="Inner" onClose={inner}>
              <button type="button">Inner button</button>
            </Dialog>
          )}
        </Dialog>
      );
    }
    render(<Nested />);
    fireEvent.click(screen.getByRole('button', { name: 'Outer button' }));
    expect(focused()).toBe('Inner button');
    tab();
    expect(focused()).toBe('Inner button');
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(inner).toHaveBeenCalledOnce();
    expect(outer).not.toHaveBeenCalled();
  });
});
