import { DocumentIcon } from './homeIcons';
import type { PreviewResult } from './previewQueue';
import './home.css';

/** The file's first page once it has one; the generic page icon until then, or for good. */
export function FilePreview({ preview }: { preview: PreviewResult | undefined }) {
  return preview ? (
    <img className="home-preview-image" src={preview} alt="" draggable={false} />
  ) : (
    <span className="home-preview-placeholder">
      <DocumentIcon size={28} />
    </span>
  );
}
