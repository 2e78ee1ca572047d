import { describe, expect, it, vi } from 'vitest';
import { EngineError } from '../bridge/engine';
import { errorMessage, OFFLINE_MESSAGE, RESTRICTED_TOOL_MESSAGE, userMessage } from './messages';

const FALLBACK = 'Could not apply this tool.';
const OFFLINE = 'You appear to be offline. Check your connection and try again.';

class OfflineError extends Error {
  override name = 'OfflineError';
}
// Stands in for the API client's error of the same name.
class SignInRequiredError extends Error {
  override name = 'SignInRequiredError';
}

describe('userMessage and errorMessage', () => {
  it.each([
    ['a request with no response', new OfflineError('no response'), OFFLINE, OFFLINE],
    ['"Failed to fetch"', new TypeError('Failed to fetch'), OFFLINE, OFFLINE],
    [
      '"NetworkError …"',
      new TypeError('NetworkError when attempting to fetch resource.'),
      OFFLINE,
      OFFLINE,
    ],
    ['"Load failed"', new Error('Load failed'), OFFLINE, OFFLINE],
    ['"error sending request"', new Error('Error Sending Request for url'), OFFLINE, OFFLINE],
    ['a rejected string', 'load failed', OFFLINE, OFFLINE],
    [
      'a sign-in request',
      new SignInRequiredError('Sign in to use this tool.'),
      'Sign in to use this tool.',
      'Sign in to use this tool.',
    ],
    ['a local failure', new Error('[parse] no header'), FALLBACK, '[parse] no header'],
    [
      'a strict tool refusing an owner-restricted file',
      new EngineError('encrypted', 'the document is encrypted'),
      RESTRICTED_TOOL_MESSAGE,
      'the document is encrypted',
    ],
    ['another engine failure', new EngineError('parse', 'no header'), FALLBACK, 'no header'],
    [
      'a server sentence',
      { message: 'This file is too large.' },
      FALLBACK,
      'This file is too large.',
    ],
    ['an error without a message', new Error(''), FALLBACK, FALLBACK],
    ['a non-error', 42, FALLBACK, FALLBACK],
    ['nothing', undefined, FALLBACK, FALLBACK],
  ])('for %s', (_, error, user, own) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(userMessage(error, FALLBACK)).toBe(user);
    expect(errorMessage(error, FALLBACK)).toBe(own);
  });

  it('logs what userMessage hides, with the tag', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const failure = new Error('[parse] no header');
    userMessage(failure, FALLBACK);
    expect(logged).toHaveBeenCalledWith('[handled error]', failure);
  });

  it('does not log a network failure or a sign-in request', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    userMessage(new TypeError('Failed to fetch'), FALLBACK);
    userMessage(new SignInRequiredError('Sign in to use this tool.'), FALLBACK);
    expect(logged).not.toHaveBeenCalled();
    expect(OFFLINE_MESSAGE).toBe(OFFLINE);
  });
});
