import { DOCUMENT_OUTLINE, GLYPHS, letterMetrics, toolIconOf } from './glyphs';

export interface ToolIconProps {
  /** A tool id; anything else draws a plain document. */
  id: string;
  /** Rendered size in pixels. */
  size?: number;
}

function letterBadge(letters: string) {
  const { fontSize, baseline } = letterMetrics(letters);
  return (
    <>
      {DOCUMENT_OUTLINE}
      <text
        x={11.7}
        y={baseline}
        fontSize={fontSize}
        fontWeight={700}
        textAnchor="middle"
        fill="currentColor"
        stroke="none"
      >
        {letters}
      </text>
    </>
  );
}

/** A tool's line icon, decorative: the tool's name always sits next to it. */
export function ToolIcon({ id, size = 20 }: ToolIconProps) {
  const icon = toolIconOf(id);
  return (
    <svg
      className="tool-icon"
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.75}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      data-icon={icon.kind === 'glyph' ? icon.glyph : icon.letters}
    >
      {icon.kind === 'glyph' ? GLYPHS[icon.glyph] : letterBadge(icon.letters)}
    </svg>
  );
}
