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
