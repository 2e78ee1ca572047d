import { useRef, useState } from 'react';
import { releaseBlob } from '../../bridge/blobs';
import { userMessage } from '../../shell/messages';
import { measureContentBounds, type NormRect } from '../../shell/rendering';
import { useDocument } from '../../shell/store';
import { useBusy } from '../../shell/widgets';
import { SurfaceViewer } from '../dock/SurfaceViewer';
import type { PageSurfaceProps } from '../../tools/descriptor';
import { useMounted } from '../dock/useMounted';
import { CropDock } from './CropDock';
import { CropOverlay } from './CropOverlay';
import { cropPages } from './cropPages';
import {
  aroundContent,
  contentOfAllPages,
  coversWholePage,
  evenMargin,
  INITIAL_CROP,
  INITIAL_MARGIN,
  WHOLE_PAGE,
} from './rects';
import '../dock/dock.css';
import './crop.css';
import { logFailure } from '../../bridge';

export type CropEditorProps = PageSurfaceProps;

/** One crop box, drawn over every page, applied to every page. */
export function CropEditor(props: CropEditorProps) {
  const { doc, onClose } = props;
  const { replace, activeId } = useDocument();
  const [rect, setRect] = useState<NormRect>(INITIAL_CROP);
  const [margin, setMargin] = useState(INITIAL_MARGIN);
  const [measuring, setMeasuring] = useState<{ done: number; total: number } | null>(null);
  const [busy, runBusy] = useBusy();
  const [error, setError] = useState<string | null>(null);
  const mounted = useMounted();
  const active = useRef(activeId);
  active.current = activeId;

  const autoTrim = () =>
    void runBusy(async () => {
      setError(null);
      try {
        const bounds = await measureContentBounds(doc.bytes, (done, total) => {
          if (mounted.current) setMeasuring({ done, total });
        });
        // Every page counts, or trimming would cut what other pages hold outside the first
        // page's content; when all are blank the box stays where it was.
        const content = contentOfAllPages(bounds);
        if (content && mounted.current) setRect(aroundContent(content));
      } catch (failure) {
        logFailure(failure);
        if (mounted.current) setError('Could not detect the content margins.');
      } finally {
        if (mounted.current) setMeasuring(null);
      }
    });

  const crop = () => {
    const chosen = rect;
    void runBusy(async () => {
      setError(null);
      try {
        const result = await cropPages(
          doc.bytes,
          doc.renderer.meta.map(() => chosen),
        );
        if (!mounted.current || active.current !== doc.id) {
          await releaseBlob(result).catch(logFailure);
          return;
        }
        await replace(result);
        onClose();
      } catch (failure) {
        const sentence = userMessage(failure, 'Could not crop the PDF.');
        if (mounted.current) setError(sentence);
      }
    });
  };

  return (
    <div className="page-surface">
      <SurfaceViewer
        surface={props}
        overlay={(_, width, height) => (
          <CropOverlay rect={rect} width={width} height={height} onChange={setRect} />
        )}
      />
      <CropDock
        error={error}
        busy={busy}
        measuring={measuring}
        margin={margin}
        canCrop={!coversWholePage(rect)}
        onWholePage={() => setRect(WHOLE_PAGE)}
        onAutoTrim={autoTrim}
        onMargin={(percent) => {
          setMargin(percent);
          setRect(evenMargin(percent));
        }}
        onCrop={crop}
        onClose={onClose}
      />
    </div>
  );
}
