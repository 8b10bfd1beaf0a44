// Drives the vettore page in a real browser, as a user would, and reports
// what the page then shows. It judges nothing: tests/browser.py holds the
// scenarios and compares what this reports with what the dialogue must
// give.
//
//   node tests/web/browser.mjs ENGINE PATH < JOB_JSON
//
// ENGINE is chromium or firefox, driven by puppeteer-core (Firefox through
// WebDriver BiDi), or webkit, driven through the W3C WebDriver of WebKitGTK
// (Debian's webkit2gtk-driver) by the small client below, in a display of
// Xvfb's; PATH is the browser, or for webkit the WebKitWebDriver. Every
// program started here is a child of this one, in its process group, and
// is ended on every path: a harness that ends the group ends them all.
//
// JOB_JSON is {"scenarios": [...]}, each scenario
//   {"url": URL, "phone": BOOL, "javascript": BOOL, "media": {FEATURE: VALUE},
//    "unplug": URL, "steps": [STEP, ...]}
// opened in a page of its own (a narrow one for a phone: a touch screen 320
// pixels wide where the engine can emulate one, the narrowest window
// otherwise; with the media features given, such as prefers-color-scheme,
// where the engine can emulate them), each STEP one of
//   {"type": TEXT}       keys typed, "\n" as Enter
//   {"press": KEYS}      one key, with the modifiers held: "Enter", "Control+d"
//   {"key": EVENT}       a keydown made in the page, with EVENT's fields
//                        (key, code, ctrlKey), at the element with the focus:
//                        a key of a layout the engine cannot type
//   {"fill": TEXT}       the answer box holds TEXT, set at once (long lines)
//   {"paste": TEXT}      TEXT copied with Ctrl+C from elsewhere, pasted with Ctrl+V
//   {"drop": TEXT}       TEXT dropped on the answer box, by an event made in the page
//   {"insert": TEXT}     (Chromium) TEXT put in as a phone's keyboard puts in a
//                        word it suggests, with no key and no paste
//   {"click": CSS}       a click of the mouse in the middle of the element
//   {"dblclick": CSS}    a double click there
//   {"clickAt": [X, Y]}  a click at that point of the window, in fractions
//                        of its width and height
//   {"tap": CSS}         a tap, where the page has a touch screen; a click otherwise
//   {"drag": CSS}        the mouse drawn across the element's first line
//   {"wait": TEXT}       until the transcript ends with TEXT
//   {"ended": true}      until the page says that the run has ended
//   {"frame": true}      until the page has shown its next frame
//   {"mark": true}       the time now, in the scenario's marks
//   {"noted": true}      until the page has a note on its last copy or download
//   {"clipboard": true}  what the clipboard holds, pasted with Ctrl+V into a
//                        box of the driver's own, for the next report
//   {"saved": true}      until the browser has saved a download, its name and
//                        text for the next report
//   {"controlled": true} until a service worker controls the page
//   {"unplug": true}     the scenario's server stops serving the page
//   {"reload": true}     the page loaded again, as the browser's reload does
//   {"installable": true} (Chromium) why the browser would not install the
//                        page as an app, for the next report
//   {"look": true}       a report of the page now
// any of them with "within": MS, the deadline of the step (10 s unless
// given). A step that misses its deadline ends its scenario with a report
// that says so, and the browser is started anew for the next one.
//
// The output is one JSON object: the engine's name and version, and for
// each scenario its reports, its marks, the addresses it asked for and the
// errors its console showed. A report holds the transcript (its text, when
// not too long to carry, and its length and SHA-256 always), the status
// line, the id of the element with the focus and what a screen reader
// reads there, the answer box's accessible name, its kind, its focus ring
// and whether it is there to type in, what the live regions other than
// the status have announced, the notices shown, the page's note on its
// last copy or download, the text selected, the words of the transcript
// that a line break splits though they would fit on a line, whether the
// page is wider than its window, the size of each button shown and
// whether it is in view, whether the page's stylesheet holds, the
// Content-Security-Policy violations, how many Ctrl+D reached the
// browser, and what the steps before it gave for it (clipboard, saved,
// installable).

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import {
  Browser as Kind,
  CDP_WEBSOCKET_ENDPOINT_REGEX,
  WEBDRIVER_BIDI_WEBSOCKET_ENDPOINT_REGEX,
  createProfile,
  launch,
} from '@puppeteer/browsers';
import puppeteer from 'puppeteer-core';

const STEP_MS = 10000;
const START_MS = 30000;
const TEXT_CARRIED = 100000;
const PHONE = { width: 320, height: 640 };
const LATES = 3;

class Late extends Error {}

function within(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Late(`${what}: no end within ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every program started here, by its pid: each is ended with all it
// started in turn, whatever way this one ends.
const started = new Set();

function descendants(pid) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^[0-9]+$/.test(name)) continue;
    try {
      // The parent is the second field after the command, which is in
      // parentheses and may hold blanks.
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone already
    }
  }
  const all = [];
  for (let todo = [pid]; todo.length;) {
    const p = todo.pop();
    all.push(p);
    todo.push(...(children.get(p) || []));
  }
  return all;
}

function endTree(pid) {
  if (!pid) return;
  let tree = [pid];
  try {
    tree = descendants(pid);
  } catch {
    // no /proc: the program alone
  }
  for (const p of tree) {
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      // gone already
    }
  }
  started.delete(pid);
}

process.on('exit', () => {
  for (const pid of [...started]) endTree(pid);
});

async function ended(child, ms = 10000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  await within(new Promise((resolve) => child.once('exit', resolve)), ms, 'a program ending')
    .catch(() => {});
}

function removeFolder(folder) {
  try {
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (e) {
    console.error(`browser.mjs: ${folder} not removed: ${e.message}`);
  }
}

// --- What the page is asked, in the page. Each is a function that the
// engine runs in the page with its arguments, and whose result it returns.

function lookInPage(carried) {
  const $ = (id) => document.getElementById(id);
  const shownAt = (el) => !!el && el.getClientRects().length > 0;
  const uscita = $('uscita');
  const riga = $('riga');
  const text = uscita ? uscita.textContent : null;
  // The words of the transcript that fit on a line and yet are split.
  const split = [];
  if (uscita && text.length <= carried) {
    // The width of a line: that of the block the transcript is in.
    let block = uscita;
    while (block.parentElement && getComputedStyle(block).display.startsWith('inline'))
      block = block.parentElement;
    const width = block.clientWidth;
    const walk = document.createTreeWalker(uscita, NodeFilter.SHOW_TEXT);
    const range = document.createRange();
    for (let node = walk.nextNode(); node && split.length < 10; node = walk.nextNode()) {
      for (const m of node.data.matchAll(/\S+/g)) {
        range.setStart(node, m.index);
        range.setEnd(node, m.index + m[0].length);
        const rects = [...range.getClientRects()].filter((r) => r.width > 0);
        const tops = new Set(rects.map((r) => Math.round(r.top)));
        const wide = rects.reduce((sum, r) => sum + r.width, 0);
        if (tops.size > 1 && wide <= width) split.push(m[0]);
      }
    }
  }
  const prova = window.__prova || {};
  const root = document.documentElement;
  const focused = document.activeElement;
  // The box's ring when it has the focus, against the page behind it.
  let ring = null;
  if (riga && focused === riga) {
    const style = getComputedStyle(riga);
    ring = {
      style: style.outlineStyle, width: parseFloat(style.outlineWidth),
      color: style.outlineColor, behind: getComputedStyle(document.body).backgroundColor,
    };
  }
  const uscitaStyle = uscita ? getComputedStyle(uscita) : null;
  const annuncio = $('annuncio');
  const status = $('esito');
  return {
    text: text !== null && text.length <= carried ? text : null,
    length: text === null ? null : text.length,
    status: status ? status.textContent : null,
    focus: focused ? focused.id || focused.localName : null,
    // What a screen reader reads where the focus lands: a field's name,
    // and anything else's text.
    said: !focused ? null : focused === riga ? riga.getAttribute('aria-label')
      : focused.textContent.replace(/\s+/g, ' ').trim(),
    label: riga ? riga.getAttribute('aria-label') : null,
    field: riga ? `${riga.localName} ${riga.getAttribute('type') || ''}`.trim() : null,
    ring,
    styled: !!uscitaStyle && /monospace/.test(uscitaStyle.fontFamily) && !!annuncio &&
      annuncio.getBoundingClientRect().width <= 1,
    note: $('fatto') ? $('fatto').textContent : null,
    violations: prova.violations === undefined ? null : prova.violations,
    box: shownAt(riga) && !riga.disabled,
    announced: prova.announced === undefined ? null : prova.announced,
    notices: [...document.querySelectorAll('.avviso')].filter(shownAt)
      .map((el) => el.textContent.replace(/\s+/g, ' ').trim()),
    selected: String(window.getSelection()),
    split,
    wider: root.scrollWidth > root.clientWidth,
    buttons: [...document.querySelectorAll('button')].filter(shownAt).map((b) => {
      const r = b.getBoundingClientRect();
      return {
        id: b.id, text: b.textContent, width: Math.round(r.width), height: Math.round(r.height),
        inView: r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight &&
          r.right <= window.innerWidth,
      };
    }),
    ctrlD: prova.ctrlD === undefined ? null : prova.ctrlD.filter((prevented) => !prevented).length,
    typed: riga ? riga.value : null,
    errors: prova.errors === undefined ? null : prova.errors,
  };
}

function transcriptInPage() {
  const uscita = document.getElementById('uscita');
  return uscita ? uscita.textContent : null;
}

function framesInPage() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() =>
    resolve(true))));
}

// The middle of the element, and the start and end of its first line, in
// the window, once it is in view.
function whereInPage(css) {
  const el = document.querySelector(css);
  if (!el) return null;
  el.scrollIntoView({ block: 'center' });
  const r = el.getBoundingClientRect();
  const first = el.getClientRects()[0] || r;
  const range = document.createRange();
  range.selectNodeContents(el);
  const line = range.getClientRects()[0] || first;
  return {
    x: r.left + r.width / 2, y: r.top + r.height / 2,
    from: { x: line.left + 1, y: line.top + line.height / 2 },
    to: { x: line.right - 1, y: line.top + line.height / 2 },
  };
}

// A text to copy, selected in a box of its own that takes the focus; the
// element that had the focus is remembered, to have it back for the paste.
function copyFromInPage(text) {
  const back = document.activeElement;
  const t = document.createElement('textarea');
  t.id = 'appunti-di-prova';
  t.value = text;
  document.body.appendChild(t);
  t.focus();
  t.select();
  window.__indietro = back;
}

function copiedInPage() {
  document.getElementById('appunti-di-prova').remove();
  if (window.__indietro) window.__indietro.focus();
}

// An empty box of the driver's own, with the focus, for a paste; and what
// the paste put there, the box gone and the focus back where it was.
function pasteBoxInPage() {
  const back = document.activeElement;
  const t = document.createElement('textarea');
  t.id = 'incolla-di-prova';
  document.body.appendChild(t);
  t.focus();
  window.__indietro = back;
}

function pastedInPage() {
  const t = document.getElementById('incolla-di-prova');
  const value = t.value;
  t.remove();
  if (window.__indietro && window.__indietro !== document.body) window.__indietro.focus();
  return value;
}

function keyInPage(fields) {
  const at = document.activeElement || document.body;
  at.dispatchEvent(new KeyboardEvent('keydown', { ...fields, bubbles: true, cancelable: true }));
}

function notedInPage() {
  const fatto = document.getElementById('fatto');
  return !!fatto && fatto.textContent !== '';
}

function controlledInPage() {
  return !!(navigator.serviceWorker && navigator.serviceWorker.controller);
}

function dropInPage(text) {
  const data = new DataTransfer();
  data.setData('text/plain', text);
  const riga = document.getElementById('riga');
  riga.dispatchEvent(new DragEvent('drop', {
    dataTransfer: data, bubbles: true, cancelable: true,
  }));
}

function fillInPage(text) {
  document.getElementById('riga').value = text;
}

function requestsInPage() {
  return performance.getEntriesByType('resource').map((e) => e.name)
    .concat(performance.getEntriesByType('navigation').map((e) => e.name));
}

// --- The engines. Each gives the same few acts on a page: open it, run a
// function in it, keys, the mouse and touch; the scenarios are played on
// top of them alike.

// The files a browser saved in the folder, by name, newest last: only
// those complete. Chromium keeps the one under way as .crdownload, and
// Firefox as .part beside an empty file of the final name: a dialogue is
// never empty.
function savedIn(folder) {
  let names = [];
  try {
    names = fs.readdirSync(folder);
  } catch {
    return [];
  }
  return names.filter((n) => !/\.(crdownload|part)$/.test(n))
    .map((n) => ({ name: n, stat: fs.statSync(path.join(folder, n)) }))
    .filter((f) => f.stat.size > 0)
    .sort((a, b) => a.stat.mtimeMs - b.stat.mtimeMs).map((f) => f.name);
}

function chromium(executablePath) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  // Chromium will not start as root with its sandbox; a user needs no flag.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteerEngine('Chromium', executablePath, async (profile) => ({
    args: [...puppeteer.defaultArgs({ headless: true, args, userDataDir: profile }),
      '--remote-debugging-port=0'],
    endpoint: CDP_WEBSOCKET_ENDPOINT_REGEX, suffix: '', protocol: 'cdp',
  }));
}

function firefox(executablePath) {
  return puppeteerEngine('Firefox', executablePath, async (profile, downloads) => {
    // The preferences puppeteer gives a Firefox it drives: no updates, no
    // first-run pages, and one content process, which its input needs;
    // and downloads saved, unasked, in the driver's folder.
    await createProfile(Kind.FIREFOX, {
      path: profile,
      preferences: {
        'fission.webContentIsolationStrategy': 0,
        'browser.download.dir': downloads,
        'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
      },
    });
    return {
      args: ['--headless', '--profile', profile, '--remote-debugging-port=0', 'about:blank'],
      endpoint: WEBDRIVER_BIDI_WEBSOCKET_ENDPOINT_REGEX, suffix: '/session',
      protocol: 'webDriverBiDi',
    };
  });
}

// A browser that puppeteer drives, started here rather than by puppeteer,
// which would start it in a process group of its own, out of the reach of
// a harness that ends this one's.
function puppeteerEngine(name, executablePath, how) {
  let proc = null;
  let browser = null;
  let profile = null;
  let page = null;
  let requests = [];
  let errors = [];
  return {
    name,
    downloads: null,
    async start() {
      profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vettore-browser-'));
      this.downloads = path.join(profile, 'scaricati');
      fs.mkdirSync(this.downloads);
      const { args, endpoint, suffix, protocol } = await how(profile, this.downloads);
      proc = launch({
        executablePath, args, detached: false,
        handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
      });
      started.add(proc.nodeProcess.pid);
      const ws = await proc.waitForLineOutput(endpoint, START_MS);
      browser = await within(puppeteer.connect({
        browserWSEndpoint: ws + suffix, protocol,
        downloadBehavior: { policy: 'allow', downloadPath: this.downloads },
      }), START_MS, 'connecting to the browser');
      return await browser.version();
    },
    async stop() {
      if (browser) await within(browser.close(), 10000, 'closing the browser').catch(() => {});
      if (proc) {
        await ended(proc.nodeProcess, 5000);
        endTree(proc.nodeProcess.pid);
        await ended(proc.nodeProcess);
      }
      if (profile) removeFolder(profile);
      browser = proc = profile = null;
    },
    async open(url, sc) {
      page = await browser.newPage();
      requests = [];
      errors = [];
      // A data: address is data the page holds, however long: its start will do.
      page.on('request', (r) => requests.push(r.url().slice(0, 200)));
      page.on('pageerror', (e) => errors.push(`uncaught: ${e.message || e}`.slice(0, 300)));
      page.on('console', (m) => {
        if (m.type() === 'error' || m.type() === 'warn')
          errors.push(`console ${m.type()}: ${m.text()}`.slice(0, 300));
      });
      if (sc.phone) {
        await page.setViewport(name === 'Chromium'
          ? { ...PHONE, isMobile: true, hasTouch: true, deviceScaleFactor: 2 } : PHONE);
      }
      if (sc.javascript === false) await page.setJavaScriptEnabled(false);
      // Through Chromium's own protocol, which knows forced-colors too; the
      // session lasts as long as the page, and its emulation with it.
      const media = Object.entries(sc.media || {});
      if (media.length && name === 'Chromium') {
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setEmulatedMedia', {
          features: media.map(([feature, value]) => ({ name: feature, value })),
        });
      }
      await page.goto(url, { waitUntil: 'load' });
    },
    async reload() {
      await page.reload({ waitUntil: 'load' });
    },
    async installable() {
      if (name !== 'Chromium') return null;
      const cdp = await page.createCDPSession();
      try {
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        const { errors: manifest } = await cdp.send('Page.getAppManifest');
        return {
          errors: installabilityErrors.map((e) => e.errorId),
          manifest: manifest.map((e) => e.message),
        };
      } finally {
        await cdp.detach();
      }
    },
    async close() {
      const p = page;
      page = null;
      if (p) await p.close();
      return { requests, errors };
    },
    run: (fn, ...args) => page.evaluate(fn, ...args),
    async keys(keys) {
      for (const m of keys.slice(0, -1)) await page.keyboard.down(m);
      await page.keyboard.press(keys[keys.length - 1]);
      for (const m of keys.slice(0, -1).reverse()) await page.keyboard.up(m);
    },
    type: (text) => page.keyboard.type(text),
    insert: (text) => page.keyboard.sendCharacter(text),
    async click(x, y, count = 1) {
      await page.mouse.click(x, y, { count });
    },
    size: () => page.evaluate(() => ({ width: window.innerWidth, height: window.innerHeight })),
    async tap(x, y) {
      if (name === 'Chromium') await page.touchscreen.tap(x, y);
      else await page.mouse.click(x, y);
    },
    async drag(from, to) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 10 });
      await page.mouse.up();
    },
  };
}

// WebKitGTK, through its WebDriver, in a display of an Xvfb of its own.
function webkit(driverPath) {
  let xvfb = null;
  let driver = null;
  let session = null;
  let base = null;
  const KEYS = { Enter: '\uE007', Tab: '\uE004', Control: '\uE009', Shift: '\uE008' };

  async function call(method, where, body, ms = STEP_MS) {
    const r = await within(fetch(base + where, {
      method,
      headers: { 'content-type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    }).then((res) => res.json()), ms, `WebDriver ${method} ${where}`);
    if (r.value && r.value.error)
      throw new Error(`WebDriver ${where}: ${r.value.error}: ${r.value.message}`);
    return r.value;
  }
  const sessionCall = (method, where, body, ms) =>
    call(method, `/session/${session}${where}`, body, ms);
  function actions(source) {
    return sessionCall('POST', '/actions', { actions: [source] });
  }
  function keyActions(keys) {
    const down = keys.map((k) => ({ type: 'keyDown', value: KEYS[k] || k }));
    const up = keys.map((k) => ({ type: 'keyUp', value: KEYS[k] || k })).reverse();
    return [...down, ...up];
  }
  function pointer(kind, moves) {
    return actions({
      type: 'pointer', id: kind, parameters: { pointerType: kind },
      actions: moves.flatMap((m) => [
        {
          type: 'pointerMove', origin: 'viewport',
          x: Math.round(m.x), y: Math.round(m.y), duration: 20,
        },
        ...(m.down ? [{ type: 'pointerDown', button: 0 }] : []),
        ...(m.up ? [{ type: 'pointerUp', button: 0 }] : []),
      ]),
    });
  }
  function spawned(cmd, args, env) {
    const child = spawn(cmd, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe'], env });
    started.add(child.pid);
    child.log = '';
    child.stderr.on('data', (d) => { child.log = (child.log + d).slice(-2000); });
    return child;
  }
  async function end(child) {
    if (!child) return;
    endTree(child.pid);
    await ended(child);
  }
  function freePort() {
    return new Promise((resolve, reject) => {
      const s = net.createServer();
      s.once('error', reject);
      s.listen(0, '127.0.0.1', () => {
        const { port } = s.address();
        s.close(() => resolve(port));
      });
    });
  }
  function miniBrowser() {
    for (const lib of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
      let names = [];
      try {
        names = fs.readdirSync(lib).filter((n) => n.startsWith('webkit2gtk-')).sort().reverse();
      } catch {
        continue;
      }
      for (const n of names) {
        const candidate = path.join(lib, n, 'MiniBrowser');
        if (fs.existsSync(candidate)) return candidate;
      }
    }
    throw new Error('no MiniBrowser of WebKitGTK (Debian\'s libwebkit2gtk-4.1-0)');
  }

  return {
    name: 'WebKit',
    downloads: null,
    async start() {
      const binary = miniBrowser();
      // MiniBrowser saves a download in the user's folder for downloads,
      // as user-dirs.dirs names it: in a home of the driver's own.
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vettore-webkit-'));
      this.home = home;
      this.downloads = path.join(home, 'Downloads');
      fs.mkdirSync(this.downloads);
      fs.mkdirSync(path.join(home, '.config'));
      fs.writeFileSync(path.join(home, '.config', 'user-dirs.dirs'),
        'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
      // Xvfb takes the first display that is free and says which: no
      // guess that another one started at the same time could take.
      xvfb = spawned('Xvfb',
        ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp']);
      let said = '';
      const display = await within(new Promise((resolve, reject) => {
        xvfb.stdio[3].on('data', (d) => {
          said += d;
          if (said.includes('\n')) resolve(said.trim());
        });
        xvfb.once('exit', () => reject(new Error(`Xvfb ended: ${xvfb.log}`)));
      }), START_MS, 'Xvfb starting');
      const port = await freePort();
      base = `http://127.0.0.1:${port}`;
      driver = spawned(driverPath, [`--port=${port}`, '--host=127.0.0.1'],
        {
          ...process.env, DISPLAY: `:${display}`, HOME: home,
          XDG_CONFIG_HOME: path.join(home, '.config'),
        });
      const deadline = Date.now() + START_MS;
      for (;;) {
        try {
          if ((await call('GET', '/status', undefined, 1000)).ready) break;
        } catch (e) {
          if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${driver.log}`);
          if (Date.now() > deadline) throw e;
        }
        await sleep(50);
      }
      const created = await call('POST', '/session', {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
        },
      }, START_MS);
      session = created.sessionId;
      this.wide = await this.rect();
      return `${created.capabilities.browserName} ${created.capabilities.browserVersion}`;
    },
    async stop() {
      if (session) await sessionCall('DELETE', '', undefined, 10000).catch(() => {});
      session = null;
      await end(driver);
      await end(xvfb);
      driver = xvfb = null;
      if (this.home) removeFolder(this.home);
      this.home = null;
    },
    async rect(size) {
      return size ? await sessionCall('POST', '/window/rect', size)
        : await sessionCall('GET', '/window/rect');
    },
    async open(url, sc) {
      // The narrowest window it will take, for a phone.
      await this.rect(sc.phone ? PHONE : { width: this.wide.width, height: this.wide.height });
      await sessionCall('POST', '/url', { url }, 60000);
    },
    reload: () => sessionCall('POST', '/refresh', {}, 60000),
    installable: async () => null,
    size() {
      return this.run(() => ({ width: window.innerWidth, height: window.innerHeight }));
    },
    async close() {
      const requests = await this.run(requestsInPage).catch(() => []);
      return { requests, errors: [] };
    },
    run: (fn, ...args) => sessionCall('POST', '/execute/sync', {
      script: `return (${fn}).apply(null, arguments);`, args,
    }),
    keys: (keys) => actions({ type: 'key', id: 'keys', actions: keyActions(keys) }),
    type: (text) => actions({
      type: 'key', id: 'keys',
      actions: [...text].flatMap((c) => keyActions([c === '\n' ? 'Enter' : c])),
    }),
    click: (x, y, count = 1) => pointer('mouse',
      Array.from({ length: count }, () => ({ x, y, down: true, up: true }))),
    tap: (x, y) => pointer('touch', [{ x, y, down: true, up: true }]),
    drag: (from, to) => pointer('mouse', [{ ...from, down: true }, { ...to, up: true }]),
  };
}

// --- The scenarios, alike on every engine.

// A page's own record, made before any of its scripts ran (tests/browser.py
// has each page it opens load recorder.js first, as prova.js): the errors
// that reach its window, what its live regions announced, each Ctrl+D and
// what its Content-Security-Policy refused.
async function report(engine, late, scripts = true, extra = {}) {
  // What the page shows: after it has shown all it was given.
  if (!late && scripts) await engine.run(framesInPage);
  const r = await engine.run(lookInPage, TEXT_CARRIED);
  const text = await engine.run(transcriptInPage);
  r.sha256 = text === null ? null : crypto.createHash('sha256').update(text).digest('hex');
  r.late = late;
  return { ...r, ...extra };
}

async function until(engine, fn, args, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    if (await engine.run(fn, ...args)) return;
    if (Date.now() > deadline) throw new Late('waited in vain');
    await sleep(25);
  }
}

function endsWithInPage(t) {
  const uscita = document.getElementById('uscita');
  return !!uscita && uscita.textContent.endsWith(t);
}

function endedInPage() {
  const status = document.getElementById('esito');
  return !!status && status.textContent !== '';
}

// The newest file saved in the folder that was not there before.
async function saved(engine, before, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const now = savedIn(engine.downloads).filter((n) => !before.includes(n));
    if (now.length) {
      const name = now[now.length - 1];
      return { name, text: fs.readFileSync(path.join(engine.downloads, name), 'utf8') };
    }
    if (Date.now() > deadline) throw new Late('no download saved');
    await sleep(50);
  }
}

async function step(engine, sc, s, marks, begun, extra) {
  const ms = s.within || STEP_MS;
  const act = async () => {
    if (s.type !== undefined) await engine.type(s.type);
    else if (s.press !== undefined) await engine.keys(s.press.split('+'));
    else if (s.key !== undefined) await engine.run(keyInPage, s.key);
    else if (s.fill !== undefined) await engine.run(fillInPage, s.fill);
    else if (s.drop !== undefined) await engine.run(dropInPage, s.drop);
    else if (s.insert !== undefined) await engine.insert(s.insert);
    else if (s.paste !== undefined) {
      await engine.run(copyFromInPage, s.paste);
      await engine.keys(['Control', 'c']);
      await engine.run(copiedInPage);
      await engine.keys(['Control', 'v']);
    } else if (s.click !== undefined || s.dblclick !== undefined || s.tap !== undefined ||
               s.drag !== undefined) {
      const css = s.click || s.dblclick || s.tap || s.drag;
      const at = await engine.run(whereInPage, css);
      if (!at) throw new Late(`no element ${css} in the page`);
      if (s.click !== undefined) await engine.click(at.x, at.y);
      else if (s.dblclick !== undefined) await engine.click(at.x, at.y, 2);
      else if (s.tap !== undefined) await engine.tap(at.x, at.y);
      else await engine.drag(at.from, at.to);
    } else if (s.clickAt !== undefined) {
      const { width, height } = await engine.size();
      await engine.click(width * s.clickAt[0], height * s.clickAt[1]);
    } else if (s.clipboard) {
      await engine.run(pasteBoxInPage);
      await engine.keys(['Control', 'v']);
      extra.clipboard = await engine.run(pastedInPage);
    } else if (s.saved) {
      extra.saved = await saved(engine, sc.downloaded, ms);
      sc.downloaded.push(extra.saved.name);
    } else if (s.noted) await until(engine, notedInPage, [], ms);
    else if (s.controlled) await until(engine, controlledInPage, [], ms);
    else if (s.unplug) {
      const r = await fetch(sc.unplug);
      if (!r.ok) throw new Error(`the server would not stop: ${r.status}`);
    } else if (s.reload) await engine.reload();
    else if (s.installable) extra.installable = await engine.installable();
    else if (s.wait !== undefined) await until(engine, endsWithInPage, [s.wait], ms);
    else if (s.ended) await until(engine, endedInPage, [], ms);
    else if (s.frame) await engine.run(framesInPage);
    else if (s.mark) marks.push(Date.now() - begun);
  };
  await within(act(), ms + 1000, `step ${JSON.stringify(s).slice(0, 80)}`);
}

async function scenario(engine, sc) {
  const reports = [];
  const marks = [];
  let late = null;
  // The downloads of earlier scenarios are theirs: gone, so that none
  // changes the name a browser gives one of this scenario.
  for (const name of fs.readdirSync(engine.downloads))
    fs.rmSync(path.join(engine.downloads, name), { force: true, recursive: true });
  sc.downloaded = [];
  await within(engine.open(sc.url, sc), 60000, 'opening the page');
  const begun = Date.now();
  try {
    if (sc.javascript !== false) {
      // The page is there once it has shown something: the first prompt,
      // or the notice of what it lacks.
      await until(engine, () => {
        const u = document.getElementById('uscita');
        return (u && u.textContent.length > 0) ||
          [...document.querySelectorAll('.avviso')].some((el) => el.getClientRects().length > 0);
      }, [], STEP_MS);
    }
    reports.push(await within(report(engine, null, sc.javascript !== false), STEP_MS, 'a look'));
    let extra = {};
    for (const s of sc.steps) {
      await step(engine, sc, s, marks, begun, extra);
      if (s.look) {
        reports.push(await within(report(engine, null, true, extra), STEP_MS, 'a look'));
        extra = {};
      }
    }
  } catch (e) {
    // Whatever stopped the scenario: the page, or the browser under it.
    late = e instanceof Late ? e.message : `${e.name}: ${e.message}`;
  }
  if (late) {
    // The page may be busy for good: what it shows now, if it still
    // answers, and a browser anew for the next scenario.
    reports.push(await within(report(engine, late), 5000, 'a last look').catch(() => ({ late })));
    return { reports, marks, requests: [], errors: [], late };
  }
  const { requests, errors } = await within(engine.close(), 10000, 'closing the page');
  return { reports, marks, requests, errors, late };
}

async function main() {
  const [kind, where] = process.argv.slice(2);
  const make = { chromium, firefox, webkit }[kind];
  if (!make || !where) {
    console.error('usage: node tests/web/browser.mjs chromium|firefox|webkit PATH < JOB_JSON');
    process.exit(2);
  }
  const parts = [];
  for await (const part of process.stdin) parts.push(part);
  const job = JSON.parse(Buffer.concat(parts).toString('utf8'));
  let engine = make(where);
  const version = await within(engine.start(), 60000, `starting ${engine.name}`);
  const results = [];
  let lates = 0;
  try {
    for (const sc of job.scenarios) {
      // A page that has stopped answering three times will not start to:
      // the rest fail at once rather than each after its deadline.
      if (lates >= LATES) {
        results.push({ reports: [], marks: [], requests: [], errors: [],
          late: `not played: ${LATES} scenarios before it waited in vain` });
        continue;
      }
      const result = await scenario(engine, sc);
      results.push(result);
      if (result.late) {
        lates++;
        await engine.stop();
        engine = make(where);
        await within(engine.start(), 60000, `starting ${engine.name} again`);
      }
    }
    const out = JSON.stringify({ engine: engine.name, version, results }) + '\n';
    await new Promise((resolve) => process.stdout.write(out, resolve));
  } finally {
    await engine.stop();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`browser.mjs: ${e.stack || e}`);
  process.exit(1);
});
