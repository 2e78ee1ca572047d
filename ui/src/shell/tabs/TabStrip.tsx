import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
} from 'react';
import { useDocument } from '../store';
import './tabs.css';

const HOME = 'home';

function HouseIcon() {
  return (
    <svg
      width="14"
      height="14"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      <path d="M3 10.5 12 3l9 7.5" />
      <path d="M5 9.5V21h5v-6h4v6h5V9.5" />
    </svg>
  );
}

/** How far one press of a scroll button moves the document tabs: most of what is visible. */
const SCROLL_SHARE = 0.8;

/**
 * Scrolls the document tabs when they no longer fit at their minimum width. The box hides its
 * scrollbar (an overlay scrollbar would lie over the labels and take their clicks); buttons at
 * either end and the mouse wheel move it instead, and the active tab is kept in view.
 */
function useTabScroller(activeKey: string, tabCount: number) {
  const scroller = useRef<HTMLDivElement>(null);
  const [ends, setEnds] = useState({ back: false, forward: false });
  // The strip is not in the page while no document is open.
  const shown = tabCount > 0;

  const update = useCallback(() => {
    const element = scroller.current;
    if (!element) return;
    const back = element.scrollLeft > 0;
    const forward = element.scrollLeft + element.clientWidth < element.scrollWidth - 1;
    setEnds((previous) =>
      previous.back === back && previous.forward === forward ? previous : { back, forward },
    );
  }, []);

  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // Wheels mostly turn vertically; a strip that only scrolls sideways takes either direction.
    const onWheel = (event: WheelEvent) => {
      const delta = Math.abs(event.deltaX) > Math.abs(event.deltaY) ? event.deltaX : event.deltaY;
      if (delta === 0 || element.scrollWidth <= element.clientWidth) return;
      event.preventDefault();
      element.scrollLeft += delta;
      update();
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    element.addEventListener('scroll', update, { passive: true });
    let observer: ResizeObserver | undefined;
    if (typeof ResizeObserver === 'function') {
      observer = new ResizeObserver(update);
      observer.observe(element);
    }
    return () => {
      element.removeEventListener('wheel', onWheel);
      element.removeEventListener('scroll', update);
      observer?.disconnect();
    };
  }, [update, shown]);

  // A tab that becomes active, or opens, is brought fully into view.
  useLayoutEffect(() => {
    const element = scroller.current;
    const tab = element?.querySelector<HTMLElement>(`[data-tab-key="${activeKey}"]`);
    if (element && tab) {
      const left = tab.offsetLeft;
      const right = left + tab.offsetWidth;
      if (left < element.scrollLeft) element.scrollLeft = left;
      else if (right > element.scrollLeft + element.clientWidth) {
        element.scrollLeft = right - element.clientWidth;
      }
    }
    update();
  }, [activeKey, tabCount, update]);

  const scrollBy = (direction: 1 | -1) => {
    const element = scroller.current;
    if (!element) return;
    const step = Math.max(1, element.clientWidth * SCROLL_SHARE) * direction;
    if (typeof element.scrollBy === 'function')
      element.scrollBy({ left: step, behavior: 'smooth' });
    else element.scrollLeft += step;
    update();
  };

  return { scroller, ends, scrollBy };
}

/**
 * The Home tab and one tab per open document. Only the selected tab is in the focus order; the
 * arrow keys, Home and End select and focus another, Delete and Backspace close a document.
 */
export function TabStrip() {
  const { tabs, activeId, switchTab, goHome, closeTab } = useDocument();
  const tabRefs = useRef(new Map<string, HTMLButtonElement>());
  // The tab to focus once it is the selected one.
  const focusWhenSelected = useRef<string | null>(null);
  const selected = activeId ?? HOME;
  const { scroller, ends, scrollBy } = useTabScroller(selected, tabs.length);

  useEffect(() => {
    const target = focusWhenSelected.current;
    if (target === null || target !== selected) return;
    focusWhenSelected.current = null;
    tabRefs.current.get(target)?.focus();
  });

  if (tabs.length === 0) return null;

  const keys = [HOME, ...tabs.map((tab) => tab.id)];
  const select = (key: string) => (key === HOME ? goHome() : switchTab(key));

  const onKeyDown = (event: KeyboardEvent, key: string) => {
    const index = keys.indexOf(key);
    let target: string | undefined;
    switch (event.key) {
      case 'ArrowRight':
        target = keys[(index + 1) % keys.length];
        break;
      case 'ArrowLeft':
        target = keys[(index - 1 + keys.length) % keys.length];
        break;
      case 'Home':
        target = keys[0];
        break;
      case 'End':
        target = keys[keys.length - 1];
        break;
      case 'Delete':
      case 'Backspace':
        event.preventDefault();
        if (key !== HOME) closeTab(key);
        return;
      default:
        return;
    }
    event.preventDefault();
    if (target === undefined) return;
    if (target === selected) {
      tabRefs.current.get(target)?.focus();
    } else {
      focusWhenSelected.current = target;
      select(target);
    }
  };

  const tabProps = (key: string) => ({
    ref: (element: HTMLButtonElement | null) => {
      if (element) tabRefs.current.set(key, element);
      else tabRefs.current.delete(key);
    },
    type: 'button' as const,
    role: 'tab',
    'aria-selected': key === selected,
    tabIndex: key === selected ? 0 : -1,
    onKeyDown: (event: KeyboardEvent) => onKeyDown(event, key),
    onClick: () => select(key),
  });

  return (
    <div className="tabstrip" role="tablist" aria-label="Home and open documents">
      <button
        {...tabProps(HOME)}
        className="tabstrip-home"
        title="Home: recent files, your Drive and all tools"
        aria-label="Home"
      >
        <HouseIcon />
        <span>Home</span>
      </button>
      <button
        type="button"
        className="tabstrip-scroll"
        title="Earlier tabs"
        aria-label="Scroll tabs left"
        tabIndex={-1}
        hidden={!ends.back && !ends.forward}
        disabled={!ends.back}
        onClick={() => scrollBy(-1)}
      >
        ‹
      </button>
      <div className="tabstrip-docs" ref={scroller}>
        {tabs.map((tab) => (
          <div
            key={tab.id}
            data-tab-key={tab.id}
            className={tab.id === activeId ? 'tabstrip-doc tabstrip-doc-active' : 'tabstrip-doc'}
          >
            <button
              {...tabProps(tab.id)}
              className="tabstrip-tab"
              title={tab.name}
              aria-label={tab.dirty ? `${tab.name}, unsaved changes` : tab.name}
            >
              {tab.dirty && <span className="tabstrip-dot" aria-hidden="true" />}
              <span className="tabstrip-name">{tab.name}</span>
            </button>
            <button
              type="button"
              className="tabstrip-close"
              title="Close"
              aria-label={`Close ${tab.name}`}
              tabIndex={-1}
              onClick={() => closeTab(tab.id)}
            >
              ✕
            </button>
          </div>
        ))}
      </div>
      <button
        type="button"
        className="tabstrip-scroll"
        title="Later tabs"
        aria-label="Scroll tabs right"
        tabIndex={-1}
        hidden={!ends.back && !ends.forward}
        disabled={!ends.forward}
        onClick={() => scrollBy(1)}
      >
        ›
      </button>
      <button type="button" className="tabstrip-add" title="Add a document" onClick={goHome}>
        +
      </button>
    </div>
  );
}
