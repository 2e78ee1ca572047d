import { BatesPanel } from '../bates/BatesPanel';
import { CompressPanel } from '../compress/CompressPanel';
import { MergePanel } from '../merge/MergePanel';
import { MetadataPanel } from '../metadata/MetadataPanel';
import { PageListPanel } from '../pageList/PageListPanel';
import { SplitPanel } from '../split/SplitPanel';
import { StampPanel } from '../stamp/StampPanel';
import { WatermarkPanel } from '../watermark/WatermarkPanel';
import type { DockPanelProps } from './types';

/** The panel of a docked tool. */
export function DockBody({ toolId, ...panel }: DockPanelProps & { toolId: string }) {
  switch (toolId) {
    case 'merge-pdf':
      return <MergePanel {...panel} />;
    case 'split-pdf':
      return <SplitPanel {...panel} />;
    case 'extract-pages':
      return <PageListPanel mode="extract" {...panel} />;
    case 'delete-pages':
      return <PageListPanel mode="delete" {...panel} />;
    case 'watermark-pdf':
      return <WatermarkPanel {...panel} />;
    case 'bates-numbering':
      return <BatesPanel {...panel} />;
    case 'stamp-pdf':
      return <StampPanel {...panel} />;
    case 'compress-pdf':
      return <CompressPanel {...panel} />;
    case 'remove-metadata':
      return <MetadataPanel {...panel} />;
    default:
      return null;
  }
}
