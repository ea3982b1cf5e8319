// The site as ./web.sh --serve gives it (scripts/web_serve.py): the page is cross-origin isolated
// and still starts, also when reloaded, nothing it or the browser asks for is missing (the
// favicon, the manifest's icons, maskable ones included), and the guide page opens.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';

import { launch, root, site } from './support.mjs';

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

let server;
let chromium;
let url;

before(async () => {
  const port = await freePort();
  server = spawn('python3', [path.join(root, 'scripts/web_serve.py'), String(port), site], {
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const first = await new Promise((resolve) => readline.createInterface({ input: server.stdout }).once('line', resolve));
  assert.match(first, /serving/);
  url = `http://127.0.0.1:${port}/`;
  chromium = await launch();
});

after(async () => {
  await chromium?.close();
  server?.kill();
});

test('served by web.sh --serve: isolated, also when reloaded, nothing missing, with its guide', async () => {
  const page = await chromium.browser.newPage();
  const answers = [];
  page.on('response', (r) => answers.push([new URL(r.url()).pathname, r.status()]));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);

  // What a browser asks for besides the page's own files.
  const fetched = await page.evaluate(async () => {
    const manifest = await (await fetch('manifest.webmanifest')).json();
    const names = ['favicon.ico', 'anleitung.html', ...manifest.icons.map((i) => i.src)];
    const out = {};
    for (const n of names) {
      const r = await fetch(n);
      out[n] = [r.status, r.headers.get('content-type')];
    }
    out.maskable = manifest.icons.filter((i) => i.purpose === 'maskable').length;
    return out;
  });
  assert.deepEqual(fetched['favicon.ico'], [200, 'image/x-icon']);
  assert.deepEqual(fetched['anleitung.html'], [200, 'text/html; charset=utf-8']);
  assert.ok(fetched.maskable >= 1);
  for (const [name, answer] of Object.entries(fetched)) {
    if (name.endsWith('.png')) assert.deepEqual(answer, [200, 'image/png'], name);
  }
  assert.deepEqual(answers.filter(([, status]) => status >= 400), []);

  // Again, from what the browser kept (the service worker in control by now).
  answers.length = 0;
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), true);
  assert.deepEqual(answers.filter(([, status]) => status >= 400), []);

  // The guide: German, the whole text, its sections linked.
  await page.goto(url + 'anleitung.html', { waitUntil: 'load' });
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');
  assert.equal(await page.evaluate(() => document.querySelectorAll('h2[id^="abschnitt-"]').length), 7);
  assert.match(await page.evaluate(() => document.body.innerText), /Bitte Tonalvia\.txt lesen\./);
  await page.close();
});
