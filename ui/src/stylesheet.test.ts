// The stylesheet as the build writes it, minified for the engines the page runs in.
import { resolve } from 'node:path';
import { build } from 'vite';
import { describe, expect, it } from 'vitest';

async function builtStylesheet(): Promise<string> {
  const output = await build({
    configFile: resolve(import.meta.dirname, '..', 'vite.config.ts'),
    logLevel: 'silent',
    build: { write: false },
  });
  const bundles = Array.isArray(output) ? output : [output];
  for (const bundle of bundles)
    if ('output' in bundle)
      for (const file of bundle.output)
        if (file.fileName.endsWith('.css') && file.type === 'asset') return String(file.source);
  throw new Error('the build wrote no stylesheet');
}

// Built once for all the cases.
let built: Promise<string> | undefined;
const stylesheet = () => (built ??= builtStylesheet());

describe('the built stylesheet', () => {
  it('keeps the header blur in both its forms and the select without the engine look', async () => {
    const css = await stylesheet();
    const header = css.match(/\.top\{[^}]*\}/)?.[0] ?? '';
    expect(header).toContain('-webkit-backdrop-filter:blur(8px)');
    expect(header).toMatch(/[;{]backdrop-filter:blur\(8px\)/);
    const select = css.match(/select\.in\{[^}]*\}/)?.[0] ?? '';
    expect(select).toMatch(/[;{]appearance:none/);
  }, 60_000);

  it('draws its own scroll bars, so that no overlay bar fades in and out over a scrolling area', async () => {
    const css = await stylesheet();
    expect(css).toMatch(/::-webkit-scrollbar\{[^}]*width:10px/);
    expect(css).toMatch(/::-webkit-scrollbar-thumb\{[^}]*background:/);
  }, 60_000);
});
