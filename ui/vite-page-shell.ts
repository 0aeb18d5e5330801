import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import type { Plugin } from 'vite';

const ENTRY_TAG = '<script type="module" src="/src/main.ts"></script>';
// The calls the page makes first, without arguments, before it can show its first screen.
const FIRST_CALLS = ['is_unlocked', 'vault_exists'];

// Writes the page shell that the native window loads. The build's entry is src/main.ts itself,
// so its start function stays exported; index.html is written from the source index.html with
// the entry module and its chunks preloaded, its stylesheet linked, and a short inline script in
// the body that imports the entry and starts the page in the container holding the script.
export function pageShell(): Plugin {
  return {
    name: 'quillhaven-page-shell',
    apply: 'build',
    generateBundle(_options, bundle) {
      const entry = Object.values(bundle).find((file) => file.type === 'chunk' && file.isEntry);
      if (!entry || entry.type !== 'chunk') throw new Error('page shell: no entry chunk');

      const url = (file: string) => '/' + file;
      const preloads = [entry.fileName, ...entry.imports].map(
        (file) => `<link rel="modulepreload" href="${url(file)}">`,
      );
      const styles = [...(entry.viteMetadata?.importedCss ?? [])].map(
        (file) => `<link rel="stylesheet" href="${url(file)}">`,
      );
      // In the desktop window the script also asks the page's first questions (see the page's
      // start), so that their answers are in while the module loads and the first frame shows
      // the first screen; the bridge takes each reply for the first call with the same message.
      const firstMessages = FIRST_CALLS.map((cmd) => JSON.stringify({ cmd, payload: {} }));
      const starter =
        '<script>{const target = document.currentScript.parentElement;' +
        'const ipc = window.webkit?.messageHandlers?.ipc;' +
        `if (ipc) window.__QH_FIRST_ANSWERS__ = new Map(${JSON.stringify(firstMessages)}.map(` +
        '(m) => { const reply = ipc.postMessage(m); reply.catch(() => {}); return [m, reply]; }));' +
        `import(${JSON.stringify(url(entry.fileName))}).then((page) => page.start(target));}` +
        '</script>';

      const source = readFileSync(resolve(import.meta.dirname, 'index.html'), 'utf8');
      if (!source.includes(ENTRY_TAG)) throw new Error('page shell: index.html lost its entry tag');
      const html = source
        .replace(ENTRY_TAG, () => starter)
        .replace('</head>', () => [...preloads, ...styles].map((l) => `  ${l}\n`).join('') + '  </head>');
      this.emitFile({ type: 'asset', fileName: 'index.html', source: html });
    },
  };
}
