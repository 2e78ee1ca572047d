import { useEffect, useRef, useState } from 'react';
import { checkForUpdate, installUpdate, type UpdateOffer } from '../../bridge/updates';
import { useRequestRestart } from './RestartGuard';

type ControlState =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'none' }
  | { kind: 'failed' }
  | { kind: 'available'; offer: UpdateOffer }
  | { kind: 'updating'; offer: UpdateOffer; progress: number };

/** The About section's update control: checks only when asked, independently of the bar. */
export function UpdateControl() {
  const [state, setState] = useState<ControlState>({ kind: 'idle' });
  const requestRestart = useRequestRestart();
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const show = (next: ControlState) => {
    if (mounted.current) setState(next);
  };

  const check = async () => {
    show({ kind: 'checking' });
    let offer: UpdateOffer | null;
    try {
      offer = await checkForUpdate();
    } catch {
      // Offline or a broken feed: saying "Up to date" would report a failure as a success.
      show({ kind: 'failed' });
      return;
    }
    show(offer ? { kind: 'available', offer } : { kind: 'none' });
  };

  const install = async (offer: UpdateOffer) => {
    show({ kind: 'updating', offer, progress: 0 });
    try {
      await installUpdate(offer, (progress) => show({ kind: 'updating', offer, progress }));
    } catch {
      show({ kind: 'available', offer });
      return;
    }
    // Installed: this run has nothing newer to offer any more.
    show({ kind: 'none' });
    requestRestart();
  };

  switch (state.kind) {
    case 'idle':
      return (
        <button type="button" className="link-button" onClick={() => void check()}>
          Check for updates
        </button>
      );
    case 'checking':
      return <span className="update-control-text">Checking…</span>;
    case 'none':
      return (
        <button type="button" className="link-button" onClick={() => void check()}>
          Up to date · Check again
        </button>
      );
    case 'failed':
      return (
        <button type="button" className="link-button" onClick={() => void check()}>
          Could not check for updates · Check again
        </button>
      );
    case 'available':
      return (
        <button
          type="button"
          className="button button-primary button-small"
          onClick={() => void install(state.offer)}
        >
          Update to {state.offer.version}
        </button>
      );
    case 'updating':
      return (
        <span className="update-control-text" role="status">
          Updating… {Math.round(state.progress * 100)}%
        </span>
      );
  }
}
