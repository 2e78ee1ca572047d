// The values of one browser sign-in. The verifier never leaves this machine until the code
// exchange, so a code caught on its way back is useless to whoever caught it.

export interface PkceValues {
  /** base64url of 32 random bytes: 43 characters. */
  verifier: string;
  /** base64url of the SHA-256 of the verifier (S256). */
  challenge: string;
  /** base64url of 16 random bytes: 22 characters; the callback must bring it back unchanged. */
  state: string;
}

/** base64url without padding. */
export function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function randomBase64Url(length: number): string {
  return base64Url(crypto.getRandomValues(new Uint8Array(length)));
}

/** The S256 challenge of a verifier: base64url of the SHA-256 of its ASCII bytes. */
export async function challengeFor(verifier: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return base64Url(new Uint8Array(digest));
}

export async function makePkce(): Promise<PkceValues> {
  const verifier = randomBase64Url(32);
  return { verifier, challenge: await challengeFor(verifier), state: randomBase64Url(16) };
}
