import './home.css';

interface StarToggleProps {
  name: string;
  starred: boolean;
  onToggle(): void;
}

export function StarToggle({ name, starred, onToggle }: StarToggleProps) {
  return (
    <button
      type="button"
      className={starred ? 'home-star home-star-on' : 'home-star'}
      aria-pressed={starred}
      aria-label={starred ? `Unstar ${name}` : `Star ${name}`}
      title={starred ? 'Remove star' : 'Star this file'}
      onClick={onToggle}
    >
      {starred ? '★' : '☆'}
    </button>
  );
}
