import { useState } from 'react';
import { BusyButton, FileDropArea, Note, SegmentedControl, useBusy } from '../../shell/widgets';
import { userMessage } from '../../shell/messages';
import { counted } from '../dock/plural';
import type { ToolPageProps } from '../pages/types';
import { cleanScan, type CleanedScan, type ScanLook } from './cleanScan';
import { scanToPdf, type ScanPageSize } from './scanToPdf';
import '../images/images.css';

const FAILED = 'Could not build the scan.';

/** Scan to PDF: photographed pages cleaned up, one per page. */
export function ScanToPdfPage({ openResult }: ToolPageProps) {
  const [files, setFiles] = useState<File[]>([]);
  const [look, setLook] = useState<ScanLook>('bw');
  const [pageSize, setPageSize] = useState<ScanPageSize>('a4');
  const [error, setError] = useState<string | null>(null);
  const [busy, run] = useBusy();

  const make = () =>
    void run(async () => {
      setError(null);
      try {
        // One at a time: each page is decoded, scaled, converted and encoded before the next.
        const cleaned: CleanedScan[] = [];
        for (const file of files) cleaned.push(await cleanScan(file, look));
        const pdf = await scanToPdf(cleaned, pageSize);
        await openResult(pdf, 'scan.pdf');
      } catch (failure) {
        console.error(failure);
        setError(userMessage(failure, FAILED));
      }
    });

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
        <BusyButton busy={busy} onClick={make}>
          Make PDF
        </BusyButton>
      )}
    </div>
  );
}
