// Starts the real API server for the cloud flows: port 0 on loopback, a data folder of its own,
// accounts made with its own `user` command. The app is pointed at it through PV_API_BASE,
// PV_WEB_ORIGIN and PV_STORAGE_HOST.
import { spawn } from 'node:child_process';
import { createHmac } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

// Where the build puts it, unless PV_SERVER names another.
export const PVSERVER = resolve(
  process.env.PV_SERVER ?? join(import.meta.dirname, '../../build/pvserver'),
);

/** Why the cloud flows cannot run here, or false when they can. */
export const serverMissing = existsSync(PVSERVER) ? false : `no pvserver at ${PVSERVER}`;

function run(args, input) {
  return new Promise((done, fail) => {
    const child = spawn(PVSERVER, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', fail);
    child.on('exit', (code) =>
      code === 0 ? done(out) : fail(new Error(`pvserver ${args.join(' ')}: ${err.trim()}`)),
    );
    child.stdin.end(input ?? '');
  });
}

/** A running pvserver with a fresh data folder. */
export async function startServer() {
  const data = mkdtempSync(join(tmpdir(), 'pv-server-'));
  const child = spawn(
    PVSERVER,
    ['serve', '--listen', '127.0.0.1:0', '--storage-listen', '127.0.0.1:0', '--data', data],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let log = '';
  child.stderr.on('data', (chunk) => (log += chunk));
  const ready = await new Promise((done, fail) => {
    let out = '';
    const timer = setTimeout(() => fail(new Error(`pvserver did not get ready:\n${log}`)), 30000);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const line = /pvserver: api (\S+) storage (\S+)/.exec(out);
      if (line) {
        clearTimeout(timer);
        done({ api: line[1], storage: line[2] });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      fail(new Error(`pvserver exited with ${code}:\n${log}`));
    });
  });
  const origin = ready.api.replace(/\/$/, '');
  return {
    origin,
    apiBase: `${origin}/api`,
    storageHost: new URL(ready.storage).host,
    data,
    log: () => log,
    /** The environment that points the app at this server. */
    appEnv() {
      return {
        PV_API_BASE: `${origin}/api`,
        PV_WEB_ORIGIN: origin,
        PV_STORAGE_HOST: new URL(ready.storage).host,
      };
    },
    async addUser(email, password, name = 'Test User') {
      await run(['user', 'add', email, '--name', name, '--data', data], `${password}\n`);
    },
    /** Turns the second step on; answers the account's TOTP secret (base32). */
    async enableMfa(email) {
      const uri = await run(['user', 'mfa', email, '--data', data]);
      const secret = new URL(uri.trim()).searchParams.get('secret');
      if (!secret) throw new Error(`no secret in ${uri}`);
      return secret;
    },
    /**
     * Uploads a file to the account's drive the way a person does: signs in on the "/files" page,
     * then posts its upload form with the page's form token and the session cookie.
     */
    async uploadThroughFilesPage(email, password, name, bytes) {
      const signIn = await fetch(`${origin}/files/sign-in`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams({ email, password }),
        redirect: 'manual',
      });
      const cookie = (signIn.headers.get('set-cookie') ?? '').split(';')[0];
      if (!cookie) throw new Error(`the files page refused the sign-in: ${signIn.status}`);
      const page = await (await fetch(`${origin}/files`, { headers: { Cookie: cookie } })).text();
      const form = /name="form" value="([^"]+)"/.exec(page)?.[1];
      if (!form) throw new Error('no form token on the files page');
      const body = new FormData();
      body.append('form', form);
      body.append('file', new Blob([bytes], { type: 'application/pdf' }), name);
      const upload = await fetch(`${origin}/files/upload`, {
        method: 'POST',
        headers: { Cookie: cookie },
        body,
        redirect: 'manual',
      });
      if (upload.status !== 303 && upload.status !== 302) {
        throw new Error(`upload refused: ${upload.status} ${await upload.text()}`);
      }
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const ended = new Promise((done) => child.once('exit', done));
        child.kill('SIGTERM');
        await ended;
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}

function base32Bytes(text) {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ234567';
  let bits = '';
  for (const char of text.replace(/=+$/, '').toUpperCase()) {
    bits += alphabet.indexOf(char).toString(2).padStart(5, '0');
  }
  const bytes = [];
  for (let at = 0; at + 8 <= bits.length; at += 8) bytes.push(parseInt(bits.slice(at, at + 8), 2));
  return Buffer.from(bytes);
}

/** The six-digit code an authenticator shows now (RFC 6238, 30-second steps, SHA-1). */
export function totp(secret, now = Date.now()) {
  const counter = Buffer.alloc(8);
  counter.writeBigUInt64BE(BigInt(Math.floor(now / 30000)));
  const mac = createHmac('sha1', base32Bytes(secret)).update(counter).digest();
  const offset = mac[mac.length - 1] & 0x0f;
  const value = (mac.readUInt32BE(offset) & 0x7fffffff) % 1_000_000;
  return String(value).padStart(6, '0');
}

/**
 * A stand-in for the desktop's browser: a folder with an `xdg-open` that writes each address it
 * is asked to open into a log, so the flow can play the browser's part itself. Prepend the folder
 * to PATH in the app's environment.
 */
export function fakeBrowser(home) {
  const bin = join(home, 'fake-bin');
  mkdirSync(bin, { recursive: true });
  const opened = join(home, 'opened.log');
  writeFileSync(opened, '');
  const script = join(bin, 'xdg-open');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> ${JSON.stringify(opened)}\n`);
  chmodSync(script, 0o755);
  return { bin, opened };
}
