import { apiRequest, serverMessage, SignInRequiredError } from './cloud';
import type { EditLayout } from './layout';

export const LAYOUT_FALLBACK = 'Could not read this PDF. Please try another file.';

/**
 * Sends the document to the API server, which reads every word with its box, size, colour and
 * font. A 401 raises SignInRequiredError; any other refusal raises the server's own sentence.
 */
export async function requestEditLayout(
  bytes: ArrayBuffer,
  fileName: string,
  signal?: AbortSignal,
): Promise<EditLayout> {
  const form = new FormData();
  form.append('file', new File([bytes], fileName, { type: 'application/pdf' }), fileName);
  const response = await apiRequest('/convert/edit-layout', { method: 'POST', body: form, signal });
  if (response.status === 401) throw new SignInRequiredError();
  if (!response.ok) throw new Error(await serverMessage(response, LAYOUT_FALLBACK));
  return (await response.json()) as EditLayout;
}
