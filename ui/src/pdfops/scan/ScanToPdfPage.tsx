import { useState } from 'react';
import { BusyButton, FileDropArea, Note, SegmentedControl } from '../../shell/widgets';
import { counted } from '../dock/plural';
import type { ToolPageProps } from '../../tools/descriptor';
import { useMakeDocument } from '../pages/useMakeDocument';
import { cleanScan, type CleanedScan, type ScanLook } from './cleanScan';
import { scanToPdf, type ScanPageSize } from './scanToPdf';
import '../images/images.css';

const FAILED = 'Could not build the scan.';

/** Scan to PDF: photographed pages cleaned up, one per page. */
export function ScanToPdfPage({ openResult }: ToolPageProps) {
  const [files, setFiles] = useState<File[]>([]);
  const [look, setLook] = useState<ScanLook>('bw');
  const [pageSize, setPageSize] = useState<ScanPageSize>('a4');
  const { busy, error, make } = useMakeDocument(openResult, 'scan.pdf', FAILED);

  // One at a time: each page is decoded, scaled, converted and encoded before the next.
  const build = async () => {
    const cleaned: CleanedScan[] = [];
    for (const file of files) cleaned.push(await cleanScan(file, look));
    return scanToPdf(cleaned, pageSize);
  };

  return (
    <div className="create-page">
      <FileDropArea
        filter="image"
        multiple
        label="Add photographed pages"
        hint="Click or drop photos of documents"
        disabled={busy}
        onFiles={(added) => setFiles((listed) => [...listed, ...added])}
      />
      {files.length > 0 && (
        <>
          <div className="scan-count">
            <span>{counted(files.length, 'page added', 'pages added')}</span>
            <button
              type="button"
              className="link-button"
              disabled={busy}
              onClick={() => setFiles([])}
            >
              Clear
            </button>
          </div>
          <SegmentedControl<ScanLook>
            label="Look"
            value={look}
            onChange={setLook}
            disabled={busy}
            options={[
              { value: 'bw', label: 'Black & white' },
              { value: 'grey', label: 'Greyscale' },
              { value: 'colour', label: 'Colour' },
            ]}
          />
          <SegmentedControl<ScanPageSize>
            label="Page size"
            value={pageSize}
            onChange={setPageSize}
            disabled={busy}
            options={[
              { value: 'a4', label: 'A4 pages' },
              { value: 'match', label: 'Match image' },
            ]}
          />
        </>
      )}
      {error && <Note kind="error">{error}</Note>}
      {files.length > 0 && (
        <BusyButton busy={busy} onClick={() => make(build)}>
          Make PDF
        </BusyButton>
      )}
    </div>
  );
}
