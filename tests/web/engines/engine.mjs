// The three browser engines behind one small face, so that one test body runs in each:
//   chromium  Debian's chromium, headless, over the DevTools protocol (puppeteer-core)
//   firefox   Debian's firefox-esr, headless, over WebDriver BiDi (puppeteer-core)
//   webkit    Debian's WebKitGTK MiniBrowser under a virtual display, through WebKitWebDriver
// launchEngine(name, { env }) gives { name, rootPid(), newPage(), close() }; a page gives
// goto(url), reload(), evaluate(fn, ...args), waitFor(fn, timeoutMs, ...args), press(keys),
// down(key), up(key), hold(key, ms) (the press, then auto-repeats marked as such from 0.5 s on,
// one every 1/10.9 s, as the PC keyboard repeats), click(x, y), errors (what the page threw, where the engine reports it),
// and close(). env is added to the browser's environment (the sound server).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

import { keyNames, sleep } from '../support.mjs';
import { keyValue, newSession, startDriver } from './webdriver.mjs';
import { startXvfb } from './xvfb.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];

export const executables = {
  chromium: process.env.TONALVIA_CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.TONALVIA_FIREFOX || '/usr/bin/firefox-esr',
  webkitDriver: process.env.TONALVIA_WEBKITDRIVER || '/usr/bin/WebKitWebDriver',
  miniBrowser: process.env.TONALVIA_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
};

// The replay tool's key names as the browser's keys (puppeteer's names), with ' ' rather than
// 'Space': puppeteer's BiDi keyboard knows only the former.
const puppeteerKeys = { ...keyNames, SPACE: ' ', Space: ' ' };
// The same as X key names, for keys held on the virtual display.
const xKeys = { SPACE: 'space', ENTER: 'Return', ESC: 'Escape', UP: 'Up', DOWN: 'Down', LEFT: 'Left', RIGHT: 'Right' };
const keyList = (names) => names.split(/\s+/).filter(Boolean);

async function waitFor(page, fn, timeoutMs, args) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    let v;
    let error = '';
    // A page that reloads itself (or is still loading) has no document to ask for a moment.
    try {
      v = await page.evaluate(fn, ...args);
    } catch (e) {
      error = `: ${e.message}`;
    }
    if (v) return v;
    if (Date.now() > until) throw new Error(`waited ${timeoutMs} ms for ${fn.toString().slice(0, 120)}${error}`);
    await sleep(50);
  }
}

// puppeteer's Page (Chromium or Firefox) behind the face.
function puppeteerPage(p) {
  const page = {
    raw: p,
    errors: [],
    goto: (url) => p.goto(url, { waitUntil: 'load' }),
    reload: () => p.reload({ waitUntil: 'load' }),
    evaluate: (fn, ...args) => p.evaluate(fn, ...args),
    waitFor: (fn, timeoutMs = 10000, ...args) => waitFor(page, fn, timeoutMs, args),
    async press(names) {
      for (const n of keyList(names)) await p.keyboard.press(puppeteerKeys[n] || n);
    },
    down: (key) => p.keyboard.down(puppeteerKeys[key] || key),
    up: (key) => p.keyboard.up(puppeteerKeys[key] || key),
    // A key already down pressed again is an auto-repeat to puppeteer.
    async hold(key, ms) {
      await page.down(key);
      await sleep(500);
      for (let t = 500; t < ms; t += 92) {
        await page.down(key);
        await sleep(92);
      }
      await page.up(key);
    },
    click: (x, y) => p.mouse.click(x, y),
    close: () => p.close(),
  };
  p.on('pageerror', (e) => page.errors.push(e.message));
  return page;
}

async function launchPuppeteer(name, env) {
  let browser;
  let close;
  if (name === 'chromium') {
    // As support.mjs starts it, with the environment added.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: executables.chromium,
      headless: true,
      args,
      // Not muted: it plays into the sound server it is given, as the others do.
      ignoreDefaultArgs: ['--enable-automation', '--mute-audio'],
      userDataDir: profile,
      env: { ...process.env, ...env },
    });
    close = async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    };
  } else {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-firefox-'));
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: executables.firefox,
      headless: true,
      userDataDir: profile,
      env: { ...process.env, ...env },
      // Autoplay stays as a visitor has it: a click or key starts the sound.
      extraPrefsFirefox: {
        'browser.shell.checkDefaultBrowser': false,
        'datareporting.policy.dataSubmissionEnabled': false,
      },
    });
    close = async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    };
  }
  return {
    name,
    rootPid: () => browser.process().pid,
    async newPage({ fresh = false } = {}) {
      // A fresh page has storage and service workers of its own.
      const context = fresh ? await browser.createBrowserContext() : browser.defaultBrowserContext();
      const p = await context.newPage();
      await p.setViewport({ width: 1000, height: 700 });
      const page = puppeteerPage(p);
      if (fresh) page.close = () => context.close();
      return page;
    },
    close,
  };
}

// WebKitGTK: each page is a session of its own, so a MiniBrowser of its own (automation sessions
// keep no data after they end: every page is a fresh one).
async function launchWebKit(env) {
  const xvfb = await startXvfb();
  const driver = await startDriver(executables.webkitDriver, {
    ...process.env,
    ...env,
    DISPLAY: xvfb.display,
    // Shared memory, as Safari gives it to a cross-origin isolated page.
    JSC_useSharedArrayBuffer: 'true',
    // No compositor on a virtual display.
    WEBKIT_DISABLE_COMPOSITING_MODE: '1',
  });
  const sessions = new Set();
  return {
    name: 'webkit',
    display: xvfb.display,
    rootPid: () => driver.process.pid,
    async newPage() {
      const s = await newSession(driver.base, {
        'webkitgtk:browserOptions': { binary: executables.miniBrowser, args: ['--automation'] },
      });
      sessions.add(s);
      await s.setWindowRect({ x: 0, y: 0, width: 1000, height: 700 }).catch(() => {});
      let x = 0;
      let y = 0;
      const page = {
        raw: s,
        errors: [],
        goto: (url) => s.goto(url),
        reload: () => s.refresh(),
        evaluate: (fn, ...args) => s.run(fn.toString(), args),
        waitFor: (fn, timeoutMs = 10000, ...args) => waitFor(page, fn, timeoutMs, args),
        async press(names) {
          const actions = [];
          for (const n of keyList(names)) actions.push({ type: 'keyDown', value: keyValue(n) }, { type: 'keyUp', value: keyValue(n) });
          if (actions.length) await s.actions([{ type: 'key', id: 'keys', actions }]);
        },
        down: (key) => s.actions([{ type: 'key', id: 'keys', actions: [{ type: 'keyDown', value: keyValue(key) }] }]),
        // WebKitWebDriver marks no key as a repeat, so a held key is held on the virtual
        // display itself, whose server repeats it as a keyboard does.
        async hold(key, ms) {
          const x = { env: { ...process.env, DISPLAY: xvfb.display } };
          execFileSync('xset', ['r', 'rate', '500', '11'], x);
          const w = execFileSync('xdotool', ['search', '--onlyvisible', '--class', 'MiniBrowser'], x).toString().trim().split('\n')[0];
          execFileSync('xdotool', ['windowfocus', '--sync', w], x);
          const name = xKeys[key] || key;
          execFileSync('xdotool', ['keydown', name], x);
          await sleep(ms);
          execFileSync('xdotool', ['keyup', name], x);
        },
        up: (key) => s.actions([{ type: 'key', id: 'keys', actions: [{ type: 'keyUp', value: keyValue(key) }] }]),
        async click(cx, cy) {
          x = cx;
          y = cy;
          await s.actions([
            {
              type: 'pointer',
              id: 'mouse',
              parameters: { pointerType: 'mouse' },
              actions: [
                { type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport' },
                { type: 'pointerDown', button: 0 },
                { type: 'pointerUp', button: 0 },
              ],
            },
          ]);
        },
        async close() {
          sessions.delete(s);
          await s.close().catch(() => {});
        },
      };
      return page;
    },
    async close() {
      for (const s of sessions) await s.close().catch(() => {});
      await driver.stop();
      await xvfb.stop();
    },
  };
}

export function launchEngine(name, { env = {} } = {}) {
  if (name === 'webkit') return launchWebKit(env);
  if (name === 'chromium' || name === 'firefox') return launchPuppeteer(name, env);
  throw new Error(`no engine ${name}`);
}

// Opens the site in a page and waits until the program runs.
export async function openSite(engine, url, options) {
  const page = await engine.newPage(options);
  await page.goto(url);
  await page.waitFor(() => window.tonalvia && window.tonalvia.ready, 15000);
  return page;
}
