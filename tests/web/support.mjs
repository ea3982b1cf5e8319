// What the browser tests share: the site served on 127.0.0.1, Debian's Chromium driven over the
// DevTools protocol (puppeteer-core), the replay tool's pictures to compare the canvas with.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';
import { contentType } from './content_types.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.TONALVIA_SITE || path.join(root, 'build-web/site');
export const replayTool = process.env.TONALVIA_REPLAY || path.join(root, 'build/tonalvia-replay');
export const delivered = fs.readFileSync(path.join(root, 'data/Tonalvia.dat'));


// The screens every engine must show as the replay tool does: each step the keys that lead to
// the screen, then the name of its picture (the first two come without a key).
export const screenWalk = [
  ['', 'start'],
  ['', 'menu'],
  ['2', 'notice'],
  ['SPACE', 'diagram'],
  ['SPACE', 'menu-again'],
  ['4', 'settings'],
  ['1', 'colour-scheme'],
  ['2 2', 'sensitivity'],
  ['ENTER 3', 'parameter-one'],
  ['ENTER 4', 'parameter-two'],
  ['ENTER 5', 'settings-info'],
  ['ENTER', 'settings-again'],
  ['9', 'menu-after-saving'],
  ['3', 'generator'],
  ['ESC 1', 'hearing-instructions'],
];

// A plain static server, as any would serve the site: no special headers.
// refuse(name): files answered as missing, as a broken upload would.
export function serveSite({ refuse = () => false } = {}) {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (refuse(name) || !file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': contentType(file) });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// extra: more of Chromium's flags (a host name mapped to 127.0.0.1, say).
export async function launch(extra = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-chromium-'));
  // puppeteer adds --headless itself.
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${profile}`,
    ...extra,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.TONALVIA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    userDataDir: profile,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// The site served and one browser for the test file's tests: rig.url, rig.browser.
export function browserForTests() {
  const rig = {};
  before(async () => {
    rig.served = await serveSite();
    rig.url = rig.served.url;
    rig.chromium = await launch();
    rig.browser = rig.chromium.browser;
  });
  after(async () => {
    await rig.chromium?.close();
    rig.served?.server.close();
  });
  return rig;
}

export async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 10000 });
  return page;
}

// The replay tool's key names as the browser's keys.
export const keyNames = {
  ENTER: 'Enter',
  ESC: 'Escape',
  BACKSPACE: 'Backspace',
  TAB: 'Tab',
  SPACE: 'Space',
  UP: 'ArrowUp',
  DOWN: 'ArrowDown',
  LEFT: 'ArrowLeft',
  RIGHT: 'ArrowRight',
  HOME: 'Home',
  END: 'End',
  PGUP: 'PageUp',
  PGDN: 'PageDown',
  INS: 'Insert',
  DEL: 'Delete',
};
export async function press(page, names) {
  for (const n of names.split(/\s+/).filter(Boolean)) await page.keyboard.press(keyNames[n] || n);
}

// Runs the replay tool in a fresh folder holding the settings file; returns the folder.
export function replay(script, settings = delivered) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-replay-'));
  fs.writeFileSync(path.join(dir, 'Tonalvia.dat'), settings);
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  try {
    execFileSync(replayTool, ['script.txt'], { cwd: dir, stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    // A refused settings file ends the program with status 1; its pictures are still written.
    if (e.status !== 1) throw e;
  }
  return dir;
}

// An indexed PNG as RGBA bytes (what a canvas holds), with its palette and indices.
export function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const idat = [];
  while (at < bytes.length) {
    const len = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const data = bytes.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[9] !== 3) throw new Error('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = data;
    else if (type === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const indices = Buffer.alloc(width * height);
  const rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    if (raw[y * (width + 1)] !== 0) throw new Error('filtered rows are not expected');
    raw.copy(indices, y * width, y * (width + 1) + 1, (y + 1) * (width + 1));
  }
  for (let i = 0; i < indices.length; i++) {
    const p = indices[i] * 3;
    rgba[i * 4] = palette[p];
    rgba[i * 4 + 1] = palette[p + 1];
    rgba[i * 4 + 2] = palette[p + 2];
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, palette, indices, rgba };
}

async function canvasRgba(page) {
  const b64 = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return Buffer.from(b64, 'base64');
}

function mismatches(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) n++;
  }
  return n;
}

// Waits until the canvas shows exactly the picture; the program runs in real time here, so the
// picture may take a moment. Returns the count of differing pixels at the end (0 when equal).
export async function canvasMatches(page, pngFile, timeoutMs = 5000) {
  const expected = decodePng(fs.readFileSync(pngFile)).rgba;
  const until = Date.now() + timeoutMs;
  for (;;) {
    const n = mismatches(await canvasRgba(page), expected);
    if (n === 0 || Date.now() > until) return n;
    await new Promise((r) => setTimeout(r, 100));
  }
}

export function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}
