import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  // The app icon lives with the other desktop assets at the repo root and is served from "/".
  publicDir: '../assets',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The page runs under a strict CSP; keep every asset a real file instead of a data: URL.
    assetsInlineLimit: 0,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    mockReset: true,
    restoreMocks: true,
    unstubGlobals: true,
  },
});
