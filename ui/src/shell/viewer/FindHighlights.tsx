import type { MatchBox } from '../rendering';
import './viewer.css';

export interface FindHighlightsProps {
  /** This page's matches, each with its position in the whole result list. */
  matches: readonly { match: MatchBox; index: number }[];
  /** Position of the current match in the whole result list, −1 for none. */
  currentIndex: number;
  width: number;
  height: number;
}

/** Boxes over a page's find matches; they never take the mouse, so tools underneath still work. */
export function FindHighlights({ matches, currentIndex, width, height }: FindHighlightsProps) {
  if (matches.length === 0) return null;
  return (
    <div className="find-highlights" aria-hidden="true">
      {matches.map(({ match, index }) => (
        <div
          key={index}
          className={
            index === currentIndex ? 'find-highlight find-highlight-current' : 'find-highlight'
          }
          data-match-index={index}
          style={{
            left: match.nx * width,
            top: match.ny * height,
            width: match.nw * width,
            height: match.nh * height,
          }}
        />
      ))}
    </div>
  );
}
