#!/usr/bin/env node
// A stand-in for the user's browser during a sign-in: takes the authorization URL as its only
// argument, visits it and follows the redirects, the last one to the program's loopback
// callback, as a browser would once the user has signed in.
//
// Like a desktop opener it returns at once and does its visiting in a detached process of its
// own (QH_BROWSER_FOREGROUND=1 keeps it in the foreground, exit status 0 when it ended on a 2xx
// page). QH_BROWSER_MODE chooses how it behaves:
//   follow         (default) follows every redirect
//   wrong-state    changes one character of the state before it visits the callback
//   favicon-first  asks the callback's origin for /favicon.ico before visiting the callback
//   never          visits nothing, as a user who closes the browser
// QH_BROWSER_LOG names a file to which it appends one JSON line per page it visited
// ({"url","status","body","started_ms","ended_ms"}, times since 1970) and a last line
// {"done":true,"reached":URL or null}.
import { spawn } from 'node:child_process';
import { appendFileSync } from 'node:fs';
import { request } from 'node:http';
import { fileURLToPath } from 'node:url';

const MODES = ['follow', 'wrong-state', 'favicon-first', 'never'];
const MAX_HOPS = 20;
const GIVE_UP_AFTER_MS = 60_000;

function note(record) {
  if (process.env.QH_BROWSER_LOG) appendFileSync(process.env.QH_BROWSER_LOG, `${JSON.stringify(record)}\n`);
}

function visit(url) {
  return new Promise((resolve, reject) => {
    const req = request(
      url,
      {
        method: 'GET',
        agent: false,
        headers: { Accept: 'text/html,application/xhtml+xml,*/*;q=0.8', 'Accept-Language': 'de' },
      },
      (res) => {
        const chunks = [];
        res.on('data', (chunk) => chunks.push(chunk));
        res.on('end', () =>
          resolve({ status: res.statusCode, location: res.headers.location, body: Buffer.concat(chunks).toString('utf8') }),
        );
        res.on('error', reject);
      },
    );
    req.on('error', reject);
    req.end();
  });
}

// The callback URL with the last character of its state changed (or a state added).
export function tamperState(href) {
  const url = new URL(href);
  const query = url.search.slice(1);
  const match = /(^|&)state=([^&]*)/.exec(query);
  let changed;
  if (!match) {
    changed = query === '' ? 'state=wrong' : `${query}&state=wrong`;
  } else {
    const value = match[2];
    const last = value.at(-1) === 'A' ? 'B' : 'A';
    const start = match.index + match[1].length + 'state='.length;
    changed = query.slice(0, start) + value.slice(0, -1) + last + query.slice(start + value.length);
  }
  return `${url.origin}${url.pathname}?${changed}`;
}

function isCallback(href) {
  return new URL(href).pathname.startsWith('/callback');
}

// Visits `start` and its redirects; answers the URL of the last page, or null.
export async function browse(start, mode) {
  if (mode === 'never') return null;
  let href = start;
  for (let hop = 0; hop <= MAX_HOPS; hop += 1) {
    if (isCallback(href)) {
      if (mode === 'favicon-first') {
        const favicon = new URL('/favicon.ico', href).href;
        note({ url: favicon, ...(await visit(favicon)) });
      }
      if (mode === 'wrong-state') href = tamperState(href);
    }
    const started = Date.now();
    const page = await visit(href);
    note({ url: href, status: page.status, body: page.body, started_ms: started, ended_ms: Date.now() });
    if (page.status >= 300 && page.status < 400 && page.location) {
      href = new URL(page.location, href).href;
      continue;
    }
    return page.status >= 200 && page.status < 300 ? href : null;
  }
  return null;
}

async function main() {
  const args = process.argv.slice(2);
  if (args.length !== 1) {
    process.stderr.write('usage: browser.mjs URL\n');
    process.exit(2);
  }
  const mode = process.env.QH_BROWSER_MODE ?? 'follow';
  if (!MODES.includes(mode)) {
    process.stderr.write(`browser.mjs: unknown QH_BROWSER_MODE ${mode}\n`);
    process.exit(2);
  }
  if (process.env.QH_BROWSER_FOREGROUND !== '1') {
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), args[0]], {
      detached: true,
      stdio: 'ignore',
      env: { ...process.env, QH_BROWSER_FOREGROUND: '1' },
    });
    child.unref();
    return;
  }
  setTimeout(() => {
    note({ done: true, reached: null, gave_up: true });
    process.exit(1);
  }, GIVE_UP_AFTER_MS).unref();
  let reached = null;
  try {
    reached = await browse(args[0], mode);
  } catch (error) {
    note({ error: error.message });
  }
  note({ done: true, reached });
  process.exit(reached ? 0 : 1);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
