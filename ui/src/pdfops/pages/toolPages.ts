import type { ComponentType } from 'react';
import { OFFICE_TOOL_PAGES } from '../../cloud/serverTools/OfficeToPdfPage';
import { BatchPage } from '../batch/BatchPage';
import { ImagesToPdfPage } from '../images/ImagesToPdfPage';
import { ScanToPdfPage } from '../scan/ScanToPdfPage';
import type { ToolPageProps } from './types';

/** The pages of the tools that make a new PDF, by tool id. */
export const TOOL_PAGES: Readonly<Record<string, ComponentType<ToolPageProps>>> = {
  'images-to-pdf': ImagesToPdfPage,
  'scan-to-pdf': ScanToPdfPage,
  batch: BatchPage,
  ...OFFICE_TOOL_PAGES,
};
