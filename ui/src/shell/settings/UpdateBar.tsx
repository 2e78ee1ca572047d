import { useEffect, useState, useSyncExternalStore } from 'react';
import {
  checkForUpdate,
  installUpdate,
  isUpdateBarVisible,
  UpdateBarModel,
  type UpdateOperations,
} from '../../bridge/updates';
import { useRequestRestart } from './RestartGuard';
import './settings.css';

const HOST_OPERATIONS: UpdateOperations = { check: checkForUpdate, install: installUpdate };

export interface UpdateBarProps {
  /** Where checks and installs go; the host's updater unless a test says otherwise. */
  operations?: UpdateOperations;
}

/** The strip under the title bar that offers a found update, checking by itself. */
export function UpdateBar({ operations = HOST_OPERATIONS }: UpdateBarProps) {
  const [model] = useState(() => new UpdateBarModel(operations));
  const state = useSyncExternalStore(model.subscribe, model.getState);
  const requestRestart = useRequestRestart();

  useEffect(() => model.start(), [model]);

  if (!isUpdateBarVisible(state, Date.now()) || !state.offer) return null;

  if (state.busy) {
    const percent = Math.round(state.progress * 100);
    return (
      <div className="update-bar" role="status">
        <span className="update-bar-text">
          Updating to {state.installing}, the app will restart…
        </span>
        <span
          className="update-progress"
          role="progressbar"
          aria-label="Update progress"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
        >
          <span className="update-progress-fill" style={{ width: `${percent}%` }} />
        </span>
      </div>
    );
  }

  const updateNow = () => {
    void model.updateNow().then((installed) => {
      if (installed) requestRestart();
    });
  };

  return (
    <div className="update-bar" role="status">
      <span className="update-bar-text">
        <strong>Update available</strong> · version {state.offer.version} is ready to install.
      </span>
      <button type="button" className="button button-primary button-small" onClick={updateNow}>
        Update now
      </button>
      <button
        type="button"
        className="button button-plain button-small"
        onClick={() => model.later()}
      >
        Later
      </button>
    </div>
  );
}
