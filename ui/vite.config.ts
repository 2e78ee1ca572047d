import react from '@vitejs/plugin-react';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import { licenseNotices } from './scripts/licenses.js';

const root = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  base: '/',
  // The app icon lives with the other desktop assets at the repo root and is served from "/".
  publicDir: '../assets',
  // The licences view reads dist/licenses.txt, written from what the bundle really contains.
  plugins: [react(), licenseNotices({ root })],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page runs under a strict CSP; keep every asset a real file instead of a data: URL.
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'scripts/**/*.test.ts'],
    mockReset: true,
    restoreMocks: true,
    unstubGlobals: true,
  },
});
