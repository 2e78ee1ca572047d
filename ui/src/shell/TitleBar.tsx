import type { MouseEvent } from 'react';
import {
  minimizeWindow,
  requestWindowClose,
  startWindowDrag,
  toggleMaximizeWindow,
  logFailure,
} from '../bridge';
import { AccountArea } from '../cloud/auth';
import { useOnline, useWindowMaximized } from './hooks';
import { CloseIcon, MaximizeIcon, MinimizeIcon, RestoreIcon, SettingsIcon } from './icons';

export interface TitleBarProps {
  onOpenSettings?: () => void;
}

export function TitleBar({ onOpenSettings }: TitleBarProps) {
  const online = useOnline();
  const maximized = useWindowMaximized();

  // The window has no system decorations, so this strip is what the user grabs to move it.
  const onDragRegionMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const action = event.detail === 2 ? toggleMaximizeWindow : startWindowDrag;
    action().catch(logFailure);
  };

  return (
    <header className="titlebar">
      <div className="titlebar-brand">
        <img src="/icon.png" width={18} height={18} alt="" />
        <span className="titlebar-name">Parvelo PDF</span>
      </div>
      <div className="titlebar-drag" data-drag-region onMouseDown={onDragRegionMouseDown} />
      {!online && (
        <span
          className="titlebar-offline"
          title="No internet connection. Cloud tools are unavailable"
        >
          Offline
        </span>
      )}
      <AccountArea />
      <div className="titlebar-controls">
        <button
          type="button"
          className="titlebar-button"
          title="Settings"
          aria-label="Settings"
          onClick={onOpenSettings}
        >
          <SettingsIcon />
        </button>
        <button
          type="button"
          className="titlebar-button"
          title="Minimize"
          aria-label="Minimize"
          onClick={() => minimizeWindow().catch(logFailure)}
        >
          <MinimizeIcon />
        </button>
        <button
          type="button"
          className="titlebar-button"
          title="Maximize"
          aria-label="Maximize"
          onClick={() => toggleMaximizeWindow().catch(logFailure)}
        >
          {maximized ? <RestoreIcon /> : <MaximizeIcon />}
        </button>
        <button
          type="button"
          className="titlebar-button titlebar-close"
          title="Close"
          aria-label="Close"
          onClick={() => requestWindowClose().catch(logFailure)}
        >
          <CloseIcon />
        </button>
      </div>
    </header>
  );
}
