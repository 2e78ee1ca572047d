export interface PanelHeaderProps {
  title: string;
  titleId?: string;
  onClose(): void;
  /** Tooltip and accessible name of the button; "Close" unless it hides rather than closes. */
  closeLabel?: string;
  closeGlyph?: string;
  className?: string;
}

/** The head of every panel and surface: its title and the button that puts it away. */
export function PanelHeader({
  title,
  titleId,
  onClose,
  closeLabel = 'Close',
  closeGlyph = '✕',
  className = 'rail-panel-head',
}: PanelHeaderProps) {
  return (
    <header className={className}>
      <h2 id={titleId}>{title}</h2>
      <button
        type="button"
        className="rail-panel-close"
        title={closeLabel}
        aria-label={closeLabel}
        onClick={onClose}
      >
        {closeGlyph}
      </button>
    </header>
  );
}
