import { useEffect, useRef, useState } from 'react';
import { BusyButton, FileDropArea, Note } from '../../shell/widgets';
import { counted } from '../dock/plural';
import type { ToolPageProps } from '../../tools/descriptor';
import { useMakeDocument } from '../pages/useMakeDocument';
import { imagesToPdf, turned, type ImageEntry } from './imagesToPdf';
import './images.css';

const FAILED = 'Could not build the PDF.';

/** Images to PDF: one page per image, each turnable by quarter turns, in the order added. */
interface ListedImage extends ImageEntry {
  /** The tile's preview, made once when the image is added; it names the tile too. */
  readonly preview: string;
}

export function ImagesToPdfPage({ openResult }: ToolPageProps) {
  const [entries, setEntries] = useState<ListedImage[]>([]);
  const { busy, error, make } = useMakeDocument(openResult, 'images.pdf', FAILED);

  // A preview lives as long as its image is listed; a closed page frees them all.
  const listed = useRef(entries);
  listed.current = entries;
  useEffect(() => () => listed.current.forEach((entry) => URL.revokeObjectURL(entry.preview)), []);
  const remove = (index: number) =>
    setEntries((current) => {
      const gone = current[index];
      if (gone) URL.revokeObjectURL(gone.preview);
      return current.filter((_, at) => at !== index);
    });

  return (
    <div className="create-page">
      <FileDropArea
        filter="image"
        multiple
        label="Add images"
        hint="Click or drop JPG/PNG here"
        disabled={busy}
        onFiles={(files) =>
          setEntries((current) => [
            ...current,
            ...files.map((file) => ({
              file,
              rotation: 0 as const,
              preview: URL.createObjectURL(file),
            })),
          ])
        }
      />
      {entries.length > 0 && (
        <ol className="image-grid">
          {entries.map((entry, index) => (
            <li key={entry.preview} className="image-tile">
              <span className="image-tile-number">{index + 1}</span>
              <img
                src={entry.preview}
                alt={entry.file.name}
                style={{ transform: `rotate(${entry.rotation}deg)` }}
              />
              <div className="image-tile-actions">
                <button
                  type="button"
                  className="button icon-button"
                  title="Rotate"
                  aria-label="Rotate"
                  disabled={busy}
                  onClick={() =>
                    setEntries((current) =>
                      current.map((item, at) =>
                        at === index ? { ...item, rotation: turned(item.rotation) } : item,
                      ),
                    )
                  }
                >
                  ⟳
                </button>
                <button
                  type="button"
                  className="button icon-button"
                  title="Remove"
                  aria-label="Remove"
                  disabled={busy}
                  onClick={() => remove(index)}
                >
                  ✕
                </button>
              </div>
            </li>
          ))}
        </ol>
      )}
      {error && <Note kind="error">{error}</Note>}
      {entries.length > 0 && (
        <BusyButton busy={busy} onClick={() => make(() => imagesToPdf(entries))}>
          Make PDF ({counted(entries.length, 'image', 'images')})
        </BusyButton>
      )}
    </div>
  );
}
