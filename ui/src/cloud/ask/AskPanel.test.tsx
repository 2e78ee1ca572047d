import { cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tokenStore } from '../../bridge/tokenStore';
import { extractText } from '../../shell/rendering';
import { fakeDocument, renderInSession } from '../testSession';
import { installFakeServer, json, type FakeServer } from '../testServer';
import { AskPanel } from './AskPanel';

vi.mock('../../bridge/tokenStore', async () => (await import('../testServer')).tokenStoreModule());
vi.mock('../../bridge/blobs', () => ({ getBlobBytes: async () => new Uint8Array([37]).buffer }));
vi.mock('../../shell/rendering', () => ({ extractText: vi.fn() }));

const tokens = tokenStore as unknown as { token: string | null };
const extract = vi.mocked(extractText);
const PAGES = [
  'Welcome to the garden guide.',
  'Tomatoes need watering every morning during summer heat.',
  'Roses prefer pruning in early spring before buds open.',
];
let server: FakeServer;

beforeEach(() => {
  server = installFakeServer();
  tokens.token = 'tok';
  extract.mockResolvedValue({
    pages: PAGES.map((text) => ({ text })),
  } as unknown as Awaited<ReturnType<typeof extractText>>);
});
afterEach(cleanup);

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('Ask this PDF', () => {
  it('answers with the cited pages, which scroll the viewer, extracting the text once', async () => {
    const onGoToPage = vi.fn();
    server.on('POST /ai/pdf-ask', () =>
      json(200, { found: true, answer: 'Roses prefer pruning in early spring.' }),
    );
    server.on('POST /ai/pdf-summarise', () =>
      json(200, { summary: 'Tomatoes need watering every morning.\nRoses need pruning.' }),
    );
    await renderInSession(
      server,
      <AskPanel doc={fakeDocument()} onGoToPage={onGoToPage} onClose={() => {}} />,
    );
    const question = screen.getByRole('textbox', { name: 'Question' });
    expect(button('Ask').disabled).toBe(true);
    fireEvent.change(question, { target: { value: '  When are roses pruned?  ' } });
    fireEvent.keyDown(question, { key: 'Enter', ctrlKey: true });
    await screen.findByText('Roses prefer pruning in early spring.');
    const asked = server.sent.find((sent) => sent.path === '/ai/pdf-ask')!.body as FormData;
    expect(asked.get('question')).toBe('When are roses pruned?');
    fireEvent.click(button('Page 3'));
    expect(onGoToPage).toHaveBeenCalledWith(2);
    expect(button('Page 3').title).toBe('Go to page 3');

    fireEvent.click(button('Summarise'));
    await screen.findByText(/Tomatoes need watering every morning\.\s+Roses need pruning\./);
    expect(screen.getByRole('button', { name: 'Page 2' })).toBeTruthy();
    expect(extract).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      'no answer',
      json(200, { found: false, answer: '' }),
      'We couldn’t find that in this document.',
    ],
    ['a refusal', json(500, {}), 'We couldn’t answer that. Please try again.'],
    ['the server’s sentence', json(429, { message: ['Slow down.'] }), 'Slow down.'],
  ])('shows %s without sources', async (_case, answer, sentence) => {
    server.on('POST /ai/pdf-ask', () => answer);
    await renderInSession(
      server,
      <AskPanel doc={fakeDocument()} onGoToPage={() => {}} onClose={() => {}} />,
    );
    fireEvent.change(screen.getByRole('textbox', { name: 'Question' }), {
      target: { value: 'What about roses?' },
    });
    fireEvent.click(button('Ask'));
    await screen.findByText(sentence);
    expect(screen.queryByText('Sources')).toBeNull();
  });

  it('keeps only the first 500 characters of a question', async () => {
    await renderInSession(
      server,
      <AskPanel doc={fakeDocument()} onGoToPage={() => {}} onClose={() => {}} />,
    );
    const question = screen.getByRole('textbox', { name: 'Question' }) as HTMLTextAreaElement;
    fireEvent.change(question, { target: { value: 'x'.repeat(600) } });
    expect(question.value).toHaveLength(500);
  });

  it('answers without sources when the text cannot be extracted', async () => {
    extract.mockRejectedValue(new Error('broken'));
    server.on('POST /ai/pdf-summarise', () => json(200, { summary: 'Roses prefer pruning.' }));
    await renderInSession(
      server,
      <AskPanel doc={fakeDocument()} onGoToPage={() => {}} onClose={() => {}} />,
    );
    fireEvent.click(button('Summarise'));
    await screen.findByText('Roses prefer pruning.');
    await waitFor(() => expect(button('Summarise').disabled).toBe(false));
    expect(screen.queryByText('Sources')).toBeNull();
  });
});
