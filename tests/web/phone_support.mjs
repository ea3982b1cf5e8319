// What the phone tests add to support.mjs: the site served from 127.0.0.1 by a server that a test
// can stop (to be offline) or point at another build, a page with a phone's metrics and touch,
// taps on the page's keys, the page's recordings as channels.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { canvasMatches, launch, replay, site as siteDir } from './support.mjs';
import { contentType } from './content_types.mjs';

export { launch, root, sleep } from './support.mjs';
export { siteDir };


// Serves dir (changeable with .dir) until stopped; stop() refuses every connection from then on.
export async function serve(dir = siteDir) {
  const sockets = new Set();
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
    if (rel === '') rel = 'index.html';
    const file = path.join(site.dir, rel);
    if (!file.startsWith(site.dir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': contentType(file),
      'Cache-Control': 'no-cache',
    });
    res.end(fs.readFileSync(file));
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const site = {
    dir: path.resolve(dir),
    port: server.address().port,
    url: (p = '') => `http://127.0.0.1:${site.port}/${p}`,
    stop: () =>
      new Promise((ok) => {
        server.close(() => ok());
        for (const s of sockets) s.destroy();
      }),
  };
  return site;
}

export const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
export const LANDSCAPE = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true };

// A phone: its metrics and touch, before the page loads (so that (pointer: coarse) holds). Given
// the browser, the page gets a window of its own (a context of its own): a tab behind another is
// hidden, and a hidden page stands still. page.done() closes it with its window.
export async function phonePage(browser, metrics = PORTRAIT) {
  const own = typeof browser.createBrowserContext === 'function' ? await browser.createBrowserContext() : null;
  const page = await (own || browser).newPage();
  page.done = () => (own ? own.close() : page.close());
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setDeviceMetricsOverride', {
    ...metrics,
    screenOrientation:
      metrics.width > metrics.height
        ? { type: 'landscapePrimary', angle: 90 }
        : { type: 'portraitPrimary', angle: 0 },
  });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await cdp.send('Emulation.setEmitTouchEventsForMouse', { enabled: true, configuration: 'mobile' });
  page.cdp = cdp;
  page.on('pageerror', (e) => console.error('page error:', e.message));
  return page;
}

export async function ready(page) {
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 20000 });
}

// The middle of a key's button, in CSS pixels of the view.
async function keyCentre(page, name) {
  const box = await page.$eval(`#keypad button[data-key="${name}"]`, (b) => {
    const r = b.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  return box;
}

export async function touchDown(page, name, id = 1) {
  const p = await keyCentre(page, name);
  await page.cdp.send('Input.dispatchTouchEvent', {
    type: 'touchStart',
    touchPoints: [{ x: p.x, y: p.y, id }],
  });
  return p;
}

export async function touchUp(page) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

export async function tap(page, name) {
  await touchDown(page, name);
  await touchUp(page);
}


// ---- Recordings -------------------------------------------------------------------------------------
// A recording of the page as channels of 32-bit floats, from the page's WAV.
export async function recorded(page, kind) {
  const b64 = await page.evaluate(async (k) => {
    const blob = await window.tonalvia.recording(k);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  }, kind);
  const buf = Buffer.from(b64, 'base64');
  const channels = buf.readUInt16LE(22);
  const rate = buf.readUInt32LE(24);
  const samples = new Float32Array(buf.buffer.slice(buf.byteOffset + 58, buf.byteOffset + buf.length));
  const out = [];
  for (let c = 0; c < channels; c++) {
    const ch = new Float32Array(samples.length / channels);
    for (let i = 0; i < ch.length; i++) ch[i] = samples[i * channels + c];
    out.push(ch);
  }
  return { rate, channels: out, header: buf.subarray(0, 58) };
}

// The canvas after a replay script's `shot` lines: exactly their pictures, by file name.
export async function screensOf(script) {
  const dir = replay(script);
  return {
    dir,
    async expect(page, name, timeoutMs = 8000) {
      const n = await canvasMatches(page, path.join(dir, name), timeoutMs);
      if (n !== 0) throw new Error(`${name}: ${n} pixels differ`);
    },
    done: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// The served site and Chromium for a test file's tests: there before the first, gone after the last.
export function phoneSetup() {
  const env = {};
  before(async () => {
    env.site = await serve();
    env.chromium = await launch();
    env.browser = env.chromium.browser;
  });
  after(async () => {
    await env.chromium?.close();
    await env.site?.stop();
  });
  return env;
}
