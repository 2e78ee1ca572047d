import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  formFieldCount,
  knownFormFieldCount,
  NO_FORM_FIELDS_REASON,
  unavailableTools,
} from './availability';
import { deferred, freshBlob, installFakeHost, type FakeHost } from './testHost';

describe('unavailableTools', () => {
  it.each([undefined, null, 1, 40])('keeps every tool available for a count of %s', (count) => {
    expect([...unavailableTools(count)]).toEqual([]);
  });

  it('takes away the two form tools, with the reason, when there are no fields', () => {
    expect(Object.fromEntries(unavailableTools(0))).toEqual({
      'fill-form': NO_FORM_FIELDS_REASON,
      'flatten-pdf': NO_FORM_FIELDS_REASON,
    });
    expect(NO_FORM_FIELDS_REASON).toBe(
      'This PDF has no interactive form fields. Use Fill & sign to add text or a signature on top of the page.',
    );
  });
});

describe('formFieldCount', () => {
  let host: FakeHost;

  beforeEach(() => {
    host = installFakeHost();
  });

  it('asks the host once per blob, however often and however early it is asked', async () => {
    const answer = deferred<unknown>();
    host.countFields = () => answer.promise;
    const blob = freshBlob();

    const first = formFieldCount(blob);
    const second = formFieldCount(blob);
    expect(knownFormFieldCount(blob)).toBeUndefined();
    answer.resolve(0);

    await expect(first).resolves.toBe(0);
    await expect(second).resolves.toBe(0);
    await expect(formFieldCount({ ...blob })).resolves.toBe(0);
    expect(knownFormFieldCount(blob)).toBe(0);
    expect(host.calls('pdf_form_field_count')).toEqual([{ id: blob.id }]);

    const other = freshBlob();
    host.countFields = () => Promise.resolve(7);
    await expect(formFieldCount(other)).resolves.toBe(7);
    expect(host.calls('pdf_form_field_count')).toEqual([{ id: blob.id }, { id: other.id }]);
  });

  it.each([
    ['a document the engine cannot read', () => Promise.reject(new Error('[parse] bad xref'))],
    ['an answer that is not a count', () => Promise.resolve('3')],
    ['a negative count', () => Promise.resolve(-1)],
  ])('gives an unknown count for %s, once', async (_, answer) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    host.countFields = answer;
    const blob = freshBlob();
    await expect(formFieldCount(blob)).resolves.toBeNull();
    await expect(formFieldCount(blob)).resolves.toBeNull();
    expect(host.calls('pdf_form_field_count')).toHaveLength(1);
    expect([...unavailableTools(knownFormFieldCount(blob))]).toEqual([]);
  });
});
