// Summaries and answers come from the API server without page references; the pages are found
// here by matching the answer's words against each page's text.
import { apiRequest, failureOf, jsonBody, uploadForm } from '../api';

export const SUMMARY_FAILED = 'We couldn’t summarise this document. Please try again.';
export const ANSWER_FAILED = 'We couldn’t answer that. Please try again.';

export async function summariseDocument(file: File): Promise<string> {
  const response = await apiRequest('/ai/pdf-summarise', {
    method: 'POST',
    body: uploadForm(file),
  });
  if (!response.ok) throw await failureOf(response, SUMMARY_FAILED);
  const { summary } = await jsonBody(response);
  return typeof summary === 'string' ? summary : '';
}

export async function askDocument(
  file: File,
  question: string,
): Promise<{ found: boolean; answer: string }> {
  const response = await apiRequest('/ai/pdf-ask', {
    method: 'POST',
    body: uploadForm(file, { question: question.trim() }),
  });
  if (!response.ok) throw await failureOf(response, ANSWER_FAILED);
  const { found, answer } = await jsonBody(response);
  return { found: found === true, answer: typeof answer === 'string' ? answer : '' };
}

const STOP_WORDS: ReadonlySet<string> = new Set([
  'this',
  'that',
  'with',
  'from',
  'have',
  'which',
  'their',
  'there',
  'about',
  'would',
  'could',
  'should',
  'these',
  'those',
  'other',
  'into',
  'than',
  'then',
  'them',
  'they',
  'were',
  'been',
  'being',
  'also',
  'such',
  'when',
  'what',
  'where',
  'your',
  'yours',
  'will',
  'shall',
  'each',
  'because',
  'while',
  'does',
  'done',
]);

export const MAX_CITATIONS = 3;

/** The distinct words of four or more letters and digits, stop words left out. */
export function keywordsOf(text: string): string[] {
  const words = text.toLowerCase().match(/[a-z0-9]{4,}/g) ?? [];
  return [...new Set(words)].filter((word) => !STOP_WORDS.has(word));
}

/** Up to three pages the text most likely came from, in page order. */
export function citePages(text: string, pages: readonly string[]): number[] {
  const keywords = keywordsOf(text);
  if (keywords.length === 0 || pages.length === 0) return [];
  const scores = pages.map((page) => {
    const lower = page.toLowerCase();
    return keywords.filter((keyword) => lower.includes(keyword)).length;
  });
  const best = Math.max(...scores);
  if (best < 2) return [];
  const threshold = Math.max(2, Math.ceil(0.5 * best));
  return scores
    .map((score, index) => ({ score, index }))
    .filter((page) => page.score >= threshold)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, MAX_CITATIONS)
    .map((page) => page.index)
    .sort((a, b) => a - b);
}
