// No script but the page's own runs in the real window: links and files dragged in with the X
// server's pointer from another program's window (one of the test's own, offering a drag in the
// formats given) run nothing; nor does outside code put into the page in other ways (a
// javascript: address loaded, an inline handler, a script element), and the page neither
// navigates nor reloads. A right click shows a menu on a field, and none where nothing can be
// edited.
//
//   QH_PROGRAM=out/dev/bin/quillhaven node --test tests/webdriver/foreign_script.test.mjs
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { byPlaceholder, heading } from '../lib/page_xpaths.mjs';
import { until } from '../lib/poll.mjs';
import { RealInput } from '../lib/real_input.mjs';
import { openDisplay, program as programPath, SLOW, startProgram, withPictureOnFailure } from '../lib/window_steps.mjs';

const dragSource = join(dirname(fileURLToPath(import.meta.url)), '..', 'lib', 'drag_source.py');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What a dropped or loaded script would do, were it to run: mark the page, or, where no driver
// watches the page, set up a vault through the page's command bridge.
const payload = "document.title='ran';window.__qhRan=true";
const bridgePayload =
  "window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({cmd:'create_vault',payload:{masterPassword:'dropped-42'}}))";
const linkTo = (code) => `javascript:void(${code.replaceAll("'", '%27')})`;
const link = linkTo(payload);

let place;
let session;
let input;
let files;

before(async () => {
  place = await openDisplay('qh-foreign-script-');
  files = mkdtempSync(join(tmpdir(), 'qh-dropped-'));
  writeFileSync(join(files, 'page.html'), `<!doctype html><script>${bridgePayload}</script>`);
});

after(() => {
  place?.close();
  rmSync(files, { recursive: true, force: true });
});

// Without a driver: the engine leaves a drop on a view that a driver controls unfinished (seen
// here), so only a window that no driver controls shows what a drop does for a user. What would
// run there is seen by what it leaves behind: a vault the dropped script set up.
test('a window no driver controls takes no script from a drop', async (t) => {
  for (const [index, road] of drops(linkTo(bridgePayload)).entries()) {
    await t.test(`${road.name} sets up no vault`, async (st) => {
      // A program of its own for each road, with a data folder of its own.
      const data = mkdtempSync(join(tmpdir(), 'qh-undriven-'));
      const program = spawn(programPath, [], {
        env: { ...process.env, DISPLAY: place.display, XDG_DATA_HOME: data },
        stdio: 'ignore',
      });
      const exited = new Promise((resolve) => program.once('exit', resolve));
      st.after(async () => {
        program.kill('SIGTERM');
        await exited;
        rmSync(data, { recursive: true, force: true });
      });
      input = new RealInput(null, place.display);
      input.window = await until('the window', () => input.windowsNamed('Quillhaven')[0], SLOW);
      input.xdotool('windowactivate', '--sync', input.window);
      await sleep(3000); // the page's first screen
      const offer = typeof road.offer === 'function' ? road.offer() : road.offer;
      const source = await openSource(st, `Undriven source ${index}`, offer);
      const { X, Y, WIDTH } = input.geometry();
      // On the page's background, above its card.
      await dragTo(source, { x: X + Math.round(WIDTH / 2), y: Y + 100 });
      await sleep(2000);
      const vaults = readdirSync(data, { recursive: true }).filter((name) => String(name).endsWith('.qhaven'));
      assert.deepEqual(vaults, []);
    });
  }
});

test('a driven window runs no outside code put into its page and offers no browser menu', async (t) => {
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

// Drags from the middle of the source window to `to`, a point on the screen, with the X
// server's pointer at a person's pace.
async function dragTo(source, to) {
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
const drops = (link) => [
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
