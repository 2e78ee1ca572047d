/** The proposed name of a server result: the document's name without ".pdf", then the extension. */
export function resultName(documentName: string, extension: string): string {
  return `${documentName.replace(/\.pdf$/i, '')}.${extension}`;
}

/** The PDF made from an office file: its last extension replaced (report.docx → report.pdf). */
export function pdfNameFor(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  return `${dot > 0 ? fileName.slice(0, dot) : fileName}.pdf`;
}
