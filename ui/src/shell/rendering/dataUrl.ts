// Above this many arguments String.fromCharCode can overflow the call stack.
const CHUNK = 0x8000;

export function toDataUrl(mediaType: string, bytes: ArrayBuffer): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  for (let start = 0; start < view.length; start += CHUNK) {
    binary += String.fromCharCode(...view.subarray(start, start + CHUNK));
  }
  return `data:${mediaType};base64,${btoa(binary)}`;
}
