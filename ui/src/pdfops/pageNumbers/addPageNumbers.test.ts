import { beforeEach, describe, expect, it } from 'vitest';
import { EngineError } from '../../bridge/engine';
import { hostRefusal } from '../../bridge/testing';
import { installTestHost, type TestHost } from '../dock/testHost';
import { addPageNumbers } from './addPageNumbers';

let host: TestHost;

beforeEach(() => {
  host = installTestHost({ pdf_add_page_numbers: () => ({ id: 9, size: 100 }) });
});

describe('addPageNumbers', () => {
  it('asks the host to number the pages, with no settings, and returns the new blob', async () => {
    await expect(addPageNumbers({ id: 4, size: 10 })).resolves.toEqual({ id: 9, size: 100 });
    expect(host.calls('pdf_add_page_numbers')).toEqual([{ id: 4, options: {} }]);
  });

  it('reports the engine’s failure by its kind', async () => {
    host.answer('pdf_add_page_numbers', () => {
      throw hostRefusal('strict load met /Encrypt', 'encrypted');
    });
    const failure = await addPageNumbers({ id: 4, size: 10 }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(EngineError);
    expect(failure).toMatchObject({ kind: 'encrypted' });
  });
});
