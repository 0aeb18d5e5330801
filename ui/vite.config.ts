/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { pageShell } from './vite-page-shell.ts';

export default defineConfig({
  plugins: [svelte(), pageShell()],
  // The native build packs whatever lands in the repository's top-level build folder.
  build: {
    outDir: '../build',
    emptyOutDir: true,
    target: 'es2022',
    // The stylesheet's readers: WebKitGTK from the release that matches Safari 16.4 on, which knows
    // some properties (backdrop-filter) only with their prefix, and Chromium, which runs the tests.
    // The minifier writes each property in the forms these need.
    cssTarget: ['safari16.4', 'chrome111'],
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    // The page shell is written by pageShell(); the entry keeps the start function it calls.
    rolldownOptions: {
      input: 'src/main.ts',
      preserveEntrySignatures: 'exports-only',
    },
  },
  server: { port: 1420, strictPort: true },
  resolve: process.env.VITEST ? { conditions: ['browser'] } : undefined,
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['test-support/framework-warnings.ts'],
  },
});
