import { beforeEach, describe, expect, it, vi } from 'vitest';
import { apiAddress, forgetEndpoints, hostEndpoints, openWebPage } from './endpoints';

let post: ReturnType<typeof vi.fn<(message: PvHostMessage) => Promise<unknown>>>;
const sent = (cmd: string) =>
  post.mock.calls.filter(([message]) => message.cmd === cmd).map(([message]) => message.args);

const configured = { apiBase: 'http://127.0.0.1:8123/api', webOrigin: 'http://127.0.0.1:8124' };

beforeEach(() => {
  forgetEndpoints();
  post = vi.fn(async ({ cmd }: PvHostMessage) => (cmd === 'app_endpoints' ? configured : null));
  vi.stubGlobal('webkit', { messageHandlers: { pv: { postMessage: post } } });
});

describe('endpoints', () => {
  it('come from the host, asked once', async () => {
    await expect(hostEndpoints()).resolves.toEqual(configured);
    await hostEndpoints();
    expect(sent('app_endpoints')).toHaveLength(1);
  });

  it('append API paths to a base that already ends in /api', async () => {
    await expect(apiAddress('/public/telemetry/ping')).resolves.toBe(
      'http://127.0.0.1:8123/api/public/telemetry/ping',
    );
  });

  it('open web pages on the host’s web origin', async () => {
    await openWebPage('/terms');
    expect(sent('open_url')).toEqual([{ url: 'http://127.0.0.1:8124/terms' }]);
  });

  it('are asked again after a failed answer', async () => {
    post.mockRejectedValueOnce('busy');
    await expect(hostEndpoints()).rejects.toThrow();
    await expect(hostEndpoints()).resolves.toEqual(configured);
  });
});
