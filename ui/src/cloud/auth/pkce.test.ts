import { describe, expect, it } from 'vitest';
import { base64Url, challengeFor, makePkce } from './pkce';

const BASE64URL = /^[A-Za-z0-9_-]+$/;

describe('PKCE values', () => {
  it('derive the S256 challenge of the RFC 7636 example', async () => {
    await expect(challengeFor('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk')).resolves.toBe(
      'E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM',
    );
  });

  it('encode the example’s 32 octets as its verifier', () => {
    const octets = new Uint8Array([
      116, 24, 223, 180, 151, 153, 224, 37, 79, 250, 96, 125, 216, 173, 187, 186, 22, 212, 37, 77,
      105, 214, 191, 240, 91, 88, 5, 88, 83, 132, 141, 121,
    ]);
    expect(base64Url(octets)).toBe('dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk');
  });

  it('are 43, 43 and 22 base64url characters, the challenge matching the verifier', async () => {
    const pkce = await makePkce();
    expect([pkce.verifier.length, pkce.challenge.length, pkce.state.length]).toEqual([43, 43, 22]);
    for (const value of Object.values(pkce)) expect(value).toMatch(BASE64URL);
    await expect(challengeFor(pkce.verifier)).resolves.toBe(pkce.challenge);
  });

  it('differ from one sign-in to the next', async () => {
    const [a, b] = await Promise.all([makePkce(), makePkce()]);
    expect(a.verifier).not.toBe(b.verifier);
    expect(a.state).not.toBe(b.state);
  });
});
