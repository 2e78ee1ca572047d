/** Binary content as the app passes it around: a whole buffer or a view into one. */
export type Bytes = ArrayBuffer | ArrayBufferView;

/**
 * Bytes in a form fetch bodies and Blob parts accept. Views are passed without copying unless
 * they sit on a shared buffer, which those APIs refuse.
 */
export function toBufferSource(bytes: Bytes): ArrayBuffer | Uint8Array<ArrayBuffer> {
  if (!ArrayBuffer.isView(bytes)) return bytes;
  const view = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return hasPlainBuffer(view) ? view : view.slice();
}

function hasPlainBuffer(view: Uint8Array): view is Uint8Array<ArrayBuffer> {
  return !(typeof SharedArrayBuffer === 'function' && view.buffer instanceof SharedArrayBuffer);
}
