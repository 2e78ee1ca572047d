import { useEffect, useRef, useState } from 'react';
import { releaseBlob } from '../../bridge/blobs';
import { BusyButton } from '../../shell/widgets';
import { mergePdfs } from '../assembly';
import { counted } from '../dock/plural';
import type { DockPanelProps } from '../dock/types';
import { pickPdfBlobs, type ListedPdf } from './pickPdfBlobs';
import './merge.css';
import { logFailure } from '../../bridge';

function releaseAll(files: readonly ListedPdf[]): void {
  for (const { pdf } of files) releaseBlob(pdf).catch(logFailure);
}

/** Appends other PDFs, in the order they were added, to the end of the open document. */
export function MergePanel({ busy, apply }: DockPanelProps) {
  const [files, setFiles] = useState<ListedPdf[]>([]);
  const [picking, setPicking] = useState(false);
  // The listed files live in the host until the panel goes, whether or not they were merged.
  const held = useRef<ListedPdf[]>([]);
  held.current = files;
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      releaseAll(held.current);
    };
  }, []);

  const add = async () => {
    setPicking(true);
    try {
      const chosen = await pickPdfBlobs();
      if (!mounted.current) releaseAll(chosen);
      else setFiles((listed) => [...listed, ...chosen]);
    } catch (error) {
      logFailure(error);
    } finally {
      if (mounted.current) setPicking(false);
    }
  };

  const merge = () => {
    const sources = files.map(({ pdf }) => pdf);
    apply((pdf) => mergePdfs([pdf, ...sources]));
  };

  return (
    <div className="dock-panel">
      <button
        type="button"
        className="button"
        disabled={picking || busy}
        onClick={() => void add()}
      >
        Add PDFs to append
      </button>
      {files.length > 0 && (
        <>
          <ol className="merge-list">
            {files.map(({ name, pdf }) => (
              <li key={pdf.id}>{name}</li>
            ))}
          </ol>
          <p className="dock-line">{`${counted(files.length, 'file', 'files')} will be appended.`}</p>
        </>
      )}
      <BusyButton busy={busy} disabled={files.length === 0} onClick={merge}>
        Merge into document
      </BusyButton>
    </div>
  );
}
