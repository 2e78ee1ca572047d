import type { SplitPart } from '../pageLists';

/** The document's name without a final ".pdf" in any letter case. */
export function baseOf(name: string): string {
  return name.replace(/\.pdf$/i, '');
}

/** Where part k (1-based) of a split goes: "{folder}/{base} ({k}) p{label}.pdf". */
export function partPath(folder: string, name: string, k: number, part: SplitPart): string {
  const dir = folder.length > 1 ? folder.replace(/\/+$/, '') : folder;
  const sep = dir.endsWith('/') ? '' : '/';
  return `${dir}${sep}${baseOf(name)} (${k}) p${part.label}.pdf`;
}
