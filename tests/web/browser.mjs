// Drives the vettore page in a real browser, as a user would: opens its
// index.html straight from its folder (file://), types each scenario's keys
// into the page, and reports what the page then shows. It judges nothing:
// tests/run.py's browser group compares what it reports with the bytes the
// dialogue must give.
//
//   node tests/web/browser.mjs PAGE_FOLDER SCENARIOS_JSON
//
// SCENARIOS_JSON is a list of scenarios, each a list of steps, each one of
//   {"type": TEXT}          keys typed into the page's input
//   {"press": KEY}          a key, as puppeteer names it ("Enter", "Control+d")
//   {"wait": TEXT}          until the dialogue shown ends with TEXT
//   {"ended": true}         until the page says the run has ended
//   {"click": "nuova"}      the button that starts a new run
//   {"look": true}          a report of the page now
// Each scenario starts from a page newly opened. A report holds the
// dialogue the page shows (its text), the status line, the id of the
// element that has the keyboard focus, and whether a step timed out. The
// output is one JSON object: the reports of each scenario, and every
// address the page asked for. The browser is Debian's chromium, found on
// PATH or given by VETTORE_CHROMIUM, or Firefox where VETTORE_FIREFOX names
// it; it runs headless, with a user folder of its own that is removed
// afterwards, and is ended on every path.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

const STEP_MS = 10000;

function chromium() {
  if (process.env.VETTORE_CHROMIUM) return process.env.VETTORE_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH; set VETTORE_CHROMIUM');
}

// A key, with the modifiers held before it: "Control+d".
async function press(page, keys) {
  const parts = keys.split('+');
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

async function report(page, timedOut) {
  return await page.evaluate((late) => ({
    text: document.getElementById('uscita').textContent,
    status: document.getElementById('stato').textContent,
    focus: document.activeElement ? document.activeElement.id : null,
    timedOut: late,
  }), timedOut);
}

async function scenario(browser, url, steps, requests) {
  const page = await browser.newPage();
  // A data: address is data the page holds, however long: its start will do.
  page.on('request', (r) => requests.push(r.url().slice(0, 200)));
  const reports = [];
  try {
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(
      () => document.getElementById('uscita').textContent.length > 0,
      { timeout: STEP_MS });
    reports.push(await report(page, false));
    for (const step of steps) {
      let late = false;
      try {
        if (step.type !== undefined) await page.keyboard.type(step.type);
        else if (step.press !== undefined) await press(page, step.press);
        else if (step.click !== undefined) await page.click('#' + step.click);
        else if (step.wait !== undefined) {
          await page.waitForFunction(
            (t) => document.getElementById('uscita').textContent.endsWith(t),
            { timeout: STEP_MS }, step.wait);
        } else if (step.ended) {
          await page.waitForFunction(
            () => document.getElementById('stato').textContent !== '',
            { timeout: STEP_MS });
        }
      } catch (e) {
        if (e.name !== 'TimeoutError') throw e;
        late = true;
      }
      if (step.look || late) reports.push(await report(page, late));
      if (late) break;
    }
  } finally {
    await page.close();
  }
  return reports;
}

async function main() {
  const [folder, scenariosJson] = process.argv.slice(2);
  if (!folder || !scenariosJson) {
    console.error('usage: node tests/web/browser.mjs PAGE_FOLDER SCENARIOS_JSON');
    process.exit(2);
  }
  const url = pathToFileURL(path.resolve(folder, 'index.html')).href;
  const scenarios = JSON.parse(scenariosJson);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'vettore-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  // Chromium will not start as root with its sandbox; a user needs no flag.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Firefox, where VETTORE_FIREFOX names one, driven through WebDriver BiDi.
  const firefox = process.env.VETTORE_FIREFOX;
  const browser = await puppeteer.launch(firefox
    ? { browser: 'firefox', executablePath: firefox, headless: true, timeout: 30000 }
    : { executablePath: chromium(), headless: true, args, timeout: 30000 });
  const requests = [];
  try {
    const reports = [];
    for (const steps of scenarios) reports.push(await scenario(browser, url, steps, requests));
    process.stdout.write(JSON.stringify({ url, reports, requests }) + '\n');
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`browser.mjs: ${e.stack || e}`);
  process.exit(1);
});
