export {
  countPages,
  extractPages,
  mergePdfs,
  rebuildPages,
  reversePages,
  rotateAllPages,
  type PageRef,
} from './assembly';
export { parsePageList, planSplit, type SplitMode, type SplitPart } from './pageLists';
export { addWatermark, type WatermarkOptions } from './watermark/addWatermark';
export { addPageNumbers, type PageNumberOptions } from './pageNumbers/addPageNumbers';
export { addBatesNumbers, type BatesOptions, type BatesResult } from './bates/addBatesNumbers';
export { batesLabel } from './bates/batesLabel';
export { addStamp, type StampOptions } from './stamp/addStamp';
export { cropPages } from './crop/cropPages';
export { compressPages, type CompressionLevel } from './compress/compressPages';
