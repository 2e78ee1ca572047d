import type { BlobHandle } from '../../bridge/blobs';
import { invokeEngine } from '../../bridge/engine';

/** What the metadata panel knows about a document. Dates are UTC times. */
export interface MetadataInfo {
  readonly title?: string;
  readonly author?: string;
  readonly subject?: string;
  readonly keywords?: string;
  readonly creator?: string;
  readonly producer?: string;
  readonly created?: string;
  readonly modified?: string;
  readonly hasXmp: boolean;
  readonly hasAttachments: boolean;
  readonly hasJavaScript: boolean;
  readonly hasAutoActions: boolean;
}

export interface MetadataForm {
  readonly title: string;
  readonly author: string;
  readonly subject: string;
  readonly keywords: string;
}

export function readMetadata(pdf: BlobHandle): Promise<MetadataInfo> {
  return invokeEngine<MetadataInfo>('pdf_read_metadata', { id: pdf.id });
}

export function removeMetadata(pdf: BlobHandle, deep = false): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_remove_metadata', { id: pdf.id, deep });
}

export function writeMetadata(pdf: BlobHandle, form: MetadataForm): Promise<BlobHandle> {
  return invokeEngine<BlobHandle>('pdf_write_metadata', { id: pdf.id, ...form });
}

/** The hidden or dated items a document still has, in the panel's order and wording. */
export function presentItems(info: MetadataInfo): string[] {
  const items: [boolean, string][] = [
    [info.created !== undefined, 'created date'],
    [info.modified !== undefined, 'modified date'],
    [info.hasXmp, 'XMP'],
    [info.hasAttachments, 'attachments'],
    [info.hasJavaScript, 'JavaScript'],
    [info.hasAutoActions, 'auto-actions'],
  ];
  return items.filter(([present]) => present).map(([, label]) => label);
}

/** Whether anything a removal should take is still there. */
export function somethingRemains(info: MetadataInfo): boolean {
  const texts = [info.title, info.author, info.subject, info.keywords, info.creator, info.producer];
  return texts.some((text) => text !== undefined) || presentItems(info).length > 0;
}
