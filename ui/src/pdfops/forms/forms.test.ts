import { beforeEach, expect, it } from 'vitest';
import { installTestHost, type TestHost } from '../dock/testHost';
import { flattenForm, NO_FIELDS_TO_FLATTEN } from './forms';

let host: TestHost;
beforeEach(() => {
  host = installTestHost({ pdf_flatten_form: () => ({ fields: 3, result: { id: 8, size: 1 } }) });
});

it('flattening hands back the new version, and fails for a document without fields', async () => {
  await expect(flattenForm({ id: 7, size: 1 })).resolves.toEqual({ id: 8, size: 1 });
  expect(host.calls('pdf_flatten_form')).toEqual([{ id: 7 }]);
  host.answer('pdf_flatten_form', () => ({ fields: 0, result: null }));
  await expect(flattenForm({ id: 7, size: 1 })).rejects.toThrow(NO_FIELDS_TO_FLATTEN);
});
