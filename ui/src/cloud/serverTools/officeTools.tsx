import type { HomeTool, ServerSpec, ToolPageProps } from '../../tools/descriptor';
import { OfficeToPdfPage, type OfficeToolId } from './OfficeToPdfPage';

const OFFICE_TO_PDF: ServerSpec = {
  kind: 'sync',
  endpoint: '/convert/office-to-pdf',
  outExt: 'pdf',
};

// The three conversions share their page and their endpoint; only the files they take differ.
function officeTool<Id extends OfficeToolId>(id: Id, name: string, blurb: string) {
  const tool = {
    id,
    name,
    category: 'Convert',
    engine: 'server',
    blurb,
    server: OFFICE_TO_PDF,
    placement: 'home',
    page: (props: ToolPageProps) => <OfficeToPdfPage tool={tool} {...props} />,
  } as const satisfies HomeTool;
  return tool;
}

export const wordToPdf = officeTool('word-to-pdf', 'Word to PDF', 'Convert .docx to PDF.');
export const excelToPdf = officeTool('excel-to-pdf', 'Excel to PDF', 'Convert .xlsx to PDF.');
export const powerpointToPdf = officeTool(
  'powerpoint-to-pdf',
  'PowerPoint to PDF',
  'Convert .pptx to PDF.',
);
