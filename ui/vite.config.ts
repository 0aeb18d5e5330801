/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { pageShell } from './vite-page-shell.ts';

// The editor's styles go into an adopted stylesheet instead of a <style> element (see the module).
const adoptedStyles = fileURLToPath(new URL('./src/lib/adopted-styles.ts', import.meta.url));
function stylesAdopted(): Plugin {
  return {
    name: 'styles-adopted',
    enforce: 'pre',
    resolveId(source, importer) {
      return source === 'style-mod' && importer !== adoptedStyles ? adoptedStyles : null;
    },
  };
}

export default defineConfig({
  plugins: [stylesAdopted(), svelte(), pageShell()],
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
    setupFiles: ['test-support/framework-warnings.ts', 'test-support/ranges.ts'],
  },
});
