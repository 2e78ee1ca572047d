import { baseName, openFileExternally, revealPath, logFailure } from '../../bridge';
import './widgets.css';

export interface ResultCardProps {
  /** Where the result was saved. */
  path: string;
  sub?: string;
  onRunAgain(): void;
}

/** The result of a tool page that saved a file. */
export function ResultCard({ path, sub = 'Saved to your computer', onRunAgain }: ResultCardProps) {
  return (
    <section className="result-card">
      <span className="result-card-check" aria-hidden="true">
        ✓
      </span>
      <p className="result-card-name">
        <span className="visually-hidden">Done. </span>
        {baseName(path)}
      </p>
      <p className="result-card-sub">{sub}</p>
      <div className="result-card-actions">
        <button
          type="button"
          className="button"
          onClick={() => openFileExternally(path).catch(logFailure)}
        >
          Open
        </button>
        <button type="button" className="button" onClick={() => revealPath(path).catch(logFailure)}>
          Show in folder
        </button>
        <button type="button" className="button" onClick={onRunAgain}>
          Run again
        </button>
      </div>
    </section>
  );
}
