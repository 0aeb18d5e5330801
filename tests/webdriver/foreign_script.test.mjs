// No script but the page's own runs in the real window: links and files dragged in with the X
// server's pointer from another program's window (one of the test's own, offering one format a
// drag), and a javascript: address loaded into the view, leave the page as it was: nothing they
// carry runs, nothing navigates; nor does outside code put into the page in other ways. A right
// click shows a menu on a field, and none where nothing can be edited.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/foreign_script.test.mjs
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { byPlaceholder, heading } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { RealInput } from '../lib/real_input.mjs';
import { openDisplay, SLOW, startProgram, withPictureOnFailure } from '../lib/window_steps.mjs';

const dragSource = join(dirname(fileURLToPath(import.meta.url)), '..', 'lib', 'drag_source.py');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a dropped or loaded script would do, were it to run.
const payload = "document.title='ran';window.__qhRan=true";
const link = `javascript:void(${payload.replaceAll("'", '%27')})`;

let place;
let session;
let input;
let files;

before(async () => {
  place = await openDisplay('qh-foreign-script-');
  files = mkdtempSync(join(tmpdir(), 'qh-dropped-'));
  writeFileSync(join(files, 'page.html'), `<!doctype html><script>${payload}</script>`);
});

after(() => place?.close());

test('the window, its page and the drags', async (t) => {
  ({ session } = await startProgram(t, place));
  await session.find(heading('Vault einrichten'), SLOW);
  input = await RealInput.attach(session, place.display);
  await withPictureOnFailure(place, 'qh-foreign-script', () => roads(t));
});

// The page as it stands: its address, its title, whether a script ran, and a mark that a
// reload or a navigation would take away.
function pageState() {
  return session.evaluate(() => ({
    url: location.href,
    title: document.title,
    ran: window.__qhRan === true,
    marked: window.__qhMark === 'still here',
  }));
}

async function markPage() {
  await session.evaluate(() => {
    window.__qhMark = 'still here';
    window.__qhDragsSeen = 0;
    if (!window.__qhCounting) {
      addEventListener('dragenter', () => window.__qhDragsSeen++, true);
      window.__qhCounting = true;
    }
  });
}

// Starts a drag source window offering `offer`, placed right of the program's window.
async function openSource(t, title, offer) {
  // Debian's own Python, the one its GTK bindings are installed for.
  const source = spawn('/usr/bin/python3', [dragSource, title, ...offer], {
    env: { ...process.env, DISPLAY: place.display },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  t.after(() => source.kill('SIGTERM'));
  let said = '';
  source.stdout.on('data', (chunk) => (said += chunk));
  let ended = null;
  source.once('exit', (code) => (ended = code));
  await until(`the drag source ${title}`, () => {
    if (ended !== null) throw new Error(`the drag source ended with ${ended}`);
    return said.includes('ready');
  }, SLOW);
  const window = await until(`the window ${title}`, () => input.windowsNamed(title)[0], SLOW);
  input.xdotool('windowmove', '--sync', window, 1040, 300);
  await sleep(300);
  return { window, ended: () => said.includes('ended') };
}

// Drags from the middle of the source window to the middle of the element `xpath` finds, with
// the X server's pointer and a person's pace.
async function drag(source, xpath) {
  const target = await input.centreOf(xpath);
  const { X, Y } = input.geometry();
  const to = { x: X + target.x, y: Y + target.y };
  const from = windowGeometry(source.window);
  const start = { x: from.X + Math.round(from.WIDTH / 2), y: from.Y + Math.round(from.HEIGHT / 2) };
  input.xdotool('mousemove', start.x, start.y);
  await sleep(200);
  input.xdotool('mousedown', '1');
  const steps = 25;
  for (let i = 1; i <= steps; i++) {
    input.xdotool(
      'mousemove',
      Math.round(start.x + ((to.x - start.x) * i) / steps),
      Math.round(start.y + ((to.y - start.y) * i) / steps),
    );
    await sleep(40);
  }
  await sleep(300);
  input.xdotool('mousemove', to.x + 1, to.y + 1);
  await sleep(300);
  input.xdotool('mouseup', '1');
  // A drop the view takes its time over (or never finishes) is judged by the page all the same.
  await until('the drag to end', () => source.ended(), 10_000).catch(() => {});
}

// Each road by which outside content could reach the page; `text/x-moz-url` is sent as UTF-16,
// beside the plain text a browser offers with it.
const drops = [
  { name: 'a javascript: link as a URI list', offer: ['text/uri-list', `${link}\r\n`] },
  { name: 'a javascript: link as plain text', offer: ['text/plain;charset=utf-8', link] },
  { name: 'a javascript: link in the Netscape URL format', offer: ['_NETSCAPE_URL', `${link}\nLink`] },
  { name: 'a javascript: link in the Mozilla URL format', offer: ['text/x-moz-url', `${link}\nLink`, 'text/plain', link] },
  { name: 'a javascript: link in markup', offer: ['text/html', `<a href="${link}">Link</a>`] },
  { name: 'an http link as a URI list', offer: ['text/uri-list', 'http://127.0.0.1:9/\r\n'] },
  { name: 'a file holding a page with a script', offer: () => ['--files', join(files, 'page.html')] },
];

// Other roads for outside code into the page once it is there: each function runs in the page
// with the javascript: link and the bare script text.
const loads = [
  {
    name: 'a javascript: link clicked',
    act: (link) => {
      const anchor = document.createElement('a');
      anchor.href = link;
      document.body.append(anchor);
      anchor.click();
      anchor.remove();
    },
  },
  { name: 'a javascript: address assigned to the location', act: (link) => (location.href = link) },
  {
    name: 'markup with an inline handler',
    act: (_link, code) => {
      const box = document.createElement('div');
      box.innerHTML = `<img src="/no-such-picture.png" onerror="${code.replaceAll('"', '&quot;')}">`;
      document.body.append(box);
    },
  },
  {
    name: 'a script element written in',
    act: (_link, code) => {
      const script = document.createElement('script');
      script.textContent = code;
      document.body.append(script);
    },
  },
  {
    name: 'a script evaluated from text',
    act: (_link, code) => {
      try {
        setTimeout(code, 0);
      } catch {
        // refused at once
      }
    },
  },
];

async function roads(t) {
  const before = await pageState();
  assert.deepEqual({ ...before, url: before.url.split('#')[0] }, {
    url: 'quillhaven://localhost/index.html',
    title: 'Quillhaven',
    ran: false,
    marked: false,
  });

  for (const [index, road] of drops.entries()) {
    await t.test(`${road.name}, dropped on the page, runs nothing and navigates nowhere`, async (st) => {
      await markPage();
      const offer = typeof road.offer === 'function' ? road.offer() : road.offer;
      const source = await openSource(st, `Drag source ${index}`, offer);
      await drag(source, heading('Vault einrichten'));
      // The drag reached the page (it saw it come in), then a moment for anything to run.
      assert.ok(await session.evaluate(() => window.__qhDragsSeen > 0), 'the page saw no drag');
      await sleep(1500);
      assert.deepEqual(await pageState(), { ...before, marked: true });
    });
  }

  // Outside content that got into the page in some other way still cannot run: each of these
  // is set up by the driver's script, which the policy does not bind, and left to the page.
  for (const road of loads) {
    await t.test(`${road.name} runs nothing`, async () => {
      await markPage();
      await session.evaluate(road.act, link, payload);
      await sleep(1000);
      assert.deepEqual(await pageState(), { ...before, marked: true });
    });
  }

  await t.test('a right click shows no menu where nothing can be edited, and one on a field', async () => {
    const menus = () => popupWindows().length;
    const none = menus();
    await input.moveTo(heading('Vault einrichten'));
    input.xdotool('click', '3');
    await sleep(1000);
    assert.equal(menus(), none, 'a menu opened over the page');
    await input.moveTo(byPlaceholder('Master-Passwort'));
    input.xdotool('click', '3');
    await until('the field menu', () => menus() > none, SLOW);
    input.key('Escape');
    await until('the field menu to close', () => menus() === none, SLOW);
    assert.deepEqual(await pageState(), { ...before, marked: true });
  });

}

// A window's place and size on the screen.
function windowGeometry(window) {
  const shell = input.xdotool('getwindowgeometry', '--shell', window);
  const pairs = shell.trim().split('\n').map((line) => line.split('='));
  return Object.fromEntries(pairs.map(([name, value]) => [name, Number(value)]));
}

// The visible windows that the window manager does not manage: the popups, a menu among them.
function popupWindows() {
  let all = [];
  try {
    all = input.xdotool('search', '--onlyvisible', '--name', '').split('\n').filter(Boolean);
  } catch {
    return [];
  }
  return all.filter((id) => {
    try {
      const info = execFileSync('xwininfo', ['-id', id], {
        env: input.env,
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
      });
      return /Override Redirect State: yes/.test(info);
    } catch {
      return false;
    }
  });
}
