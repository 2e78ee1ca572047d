/** The docked tools whose panels exist; the others keep an empty frame until they are built. */
export const DOCK_PANEL_TOOLS: ReadonlySet<string> = new Set([
  'merge-pdf',
  'split-pdf',
  'extract-pages',
  'delete-pages',
  'watermark-pdf',
  'bates-numbering',
  'stamp-pdf',
  'compress-pdf',
  'remove-metadata',
]);

export const SPLIT_FINE_PRINT =
  'Saves the parts to a folder you pick, leaving the open document as it is.';

export const APPLY_FAILED = 'Could not apply this tool.';
