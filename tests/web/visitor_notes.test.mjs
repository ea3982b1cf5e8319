// What a visitor is told: the real cause where a plain HTTP address gives no sound, the guide
// beside the screen and at every refusal, a failed download or program load as a German note
// (nothing kept, tried again at the next visit), the buttons' failures noted, and notes that say
// what is true now (after a refused file, a restart, the reset; a long or odd ?ear= value).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { delivered, launch, site } from './support.mjs';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.wasm': 'application/wasm',
};

// The site as a plain server gives it, except for the files in `broken`: a 404 page, or the
// connection dropped (a network error).
const broken = new Map();
let server = null;
let port = 0;
const folders = [];

before(async () => {
  // Room for an address of 100 000 characters (?ear=...).
  server = http.createServer({ maxHeaderSize: 1 << 20 }, (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    const how = broken.get(name.replace(/^\//, ''));
    if (how === 'drop') return req.socket.destroy();
    if (how === 404 || !file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404, { 'Content-Type': 'text/html' });
      res.end('<h1>Not Found</h1>');
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  port = server.address().port;
});
after(() => {
  server?.close();
  for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
});

// One browser per test: a name for 127.0.0.1 that is not a secure context, and a fresh profile.
async function visit(address = `http://127.0.0.1:${port}/`) {
  const chromium = await launch(['--host-resolver-rules=MAP tonalvia.test 127.0.0.1']);
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  page.errors = [];
  page.missing = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('response', (r) => {
    if (r.status() === 404) page.missing.push(r.url());
  });
  await page.goto(address, { waitUntil: 'load' });
  return { page, close: () => chromium.close() };
}

const ready = (page) => page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
const text = (page, sel) => page.$eval(sel, (e) => (e.hidden ? '' : e.textContent));
const stored = (page) => page.evaluate(() => localStorage.getItem('tonalvia:Tonalvia.dat'));

function fileOf(name, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-visitor-'));
  folders.push(dir);
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

test('over plain HTTP on another name the sound note names the cause and the remedy', async () => {
  const { page, close } = await visit(`http://tonalvia.test:${port}/`);
  try {
    await ready(page);
    assert.equal(await page.evaluate(() => window.isSecureContext), false);
    const note = await text(page, '#sound-note');
    assert.match(note, /https:\/\//);
    assert.match(note, /localhost/);
    assert.doesNotMatch(note, /Dieser Browser/);
    assert.equal(await page.evaluate(() => window.tonalvia.sound), 'off');
    assert.deepEqual(page.errors, []);
  } finally {
    await close();
  }
});

test('the guide is linked beside the screen and from a refusal, and the favicon is found', async () => {
  const { page, close } = await visit();
  try {
    await ready(page);
    const guide = await page.$eval('#side a[href="anleitung.html"]', (a) => [a.textContent, a.target, a.rel]);
    assert.deepEqual(guide, ['Anleitung', '_blank', 'noopener']);
    assert.equal(
      await page.$eval('link[rel="icon"][href="favicon.ico"]', (l) => l.getAttribute('sizes')),
      '16x16 32x32 48x48'
    );
    const damaged = Buffer.from(delivered.toString('latin1').replace(/,[^,]*$/, ''), 'latin1');
    await (await page.$('#load')).uploadFile(fileOf('damaged.dat', damaged));
    await page.waitForFunction(() => window.tonalvia.ended, { timeout: 10000 });
    const link = await page.$eval('#ended a', (a) => [a.getAttribute('href'), a.target, a.rel]);
    assert.deepEqual(link, ['anleitung.html#abschnitt-5', '_blank', 'noopener']);
    const guidePage = await page.evaluate(() => fetch('anleitung.html').then((r) => r.status));
    assert.equal(guidePage, 200);
    assert.deepEqual(page.missing, []);
  } finally {
    await close();
  }
});

for (const how of [404, 'drop']) {
  test(`a first download of Tonalvia.dat that fails (${how}) keeps nothing and is tried again`, async () => {
    broken.set('Tonalvia.dat', how);
    const { page, close } = await visit();
    try {
      await page.waitForFunction(() => !document.getElementById('file-note').hidden, { timeout: 15000 });
      const note = await text(page, '#file-note');
      assert.match(note, /Tonalvia\.dat/);
      assert.match(note, /nächsten Besuch|neu laden/);
      assert.doesNotMatch(note, /HTTP|Failed to fetch|Aborted/);
      assert.equal(await stored(page), null);
      // Nothing to hand over either: the download button says so.
      await page.click('#download');
      await page.waitForFunction(() => /keine Einstellungsdatei/.test(document.getElementById('file-note').textContent));
      assert.deepEqual(page.errors, []);

      broken.delete('Tonalvia.dat');
      await page.reload({ waitUntil: 'load' });
      await ready(page);
      assert.equal(await stored(page), delivered.toString('latin1'));
      assert.equal(await text(page, '#file-note'), '');
    } finally {
      broken.delete('Tonalvia.dat');
      await close();
    }
  });
}

test('a program that does not load, and the buttons then, give German notes', async () => {
  broken.set('tonalvia-program.wasm', 404);
  const { page, close } = await visit();
  try {
    await page.waitForFunction(() => !document.getElementById('file-note').hidden, { timeout: 15000 });
    const note = await text(page, '#file-note');
    assert.match(note, /Das Programm konnte nicht geladen werden/);
    assert.doesNotMatch(note, /Aborted|wasm|fetch/);

    const cases = [
      ['#shot', /Bildschirmfoto/],
      ['#record', /Tonaufnahme/],
    ];
    for (const [button, says] of cases) {
      await page.click(button);
      await page.waitForFunction((re) => new RegExp(re).test(document.getElementById('file-note').textContent), {}, says.source);
    }
    await (await page.$('#load')).uploadFile(fileOf('Tonalvia.dat', delivered));
    await page.waitForFunction(() => /nicht geladen werden/.test(document.getElementById('file-note').textContent));
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(page.errors, []);
  } finally {
    broken.delete('tonalvia-program.wasm');
    await close();
  }
});

test('after a refused file, a restart and the reset the note says what is true now', async () => {
  const { page, close } = await visit();
  try {
    await ready(page);
    const damaged = Buffer.from(delivered.toString('latin1').replace(/,[^,]*$/, ''), 'latin1');
    await (await page.$('#load')).uploadFile(fileOf('damaged.dat', damaged));
    await page.waitForFunction(() => window.tonalvia.ended, { timeout: 10000 });
    const refused = await text(page, '#file-note');
    assert.match(refused, /damaged\.dat/);
    assert.match(refused, /nicht übernommen/);

    await page.click('#restart');
    await ready(page);
    assert.doesNotMatch(await text(page, '#file-note'), /damaged\.dat/);

    await page.click('#reset');
    await ready(page);
    const reset = await text(page, '#file-note');
    assert.doesNotMatch(reset, /damaged\.dat/);
    assert.match(reset, /ausgelieferte/);
  } finally {
    await close();
  }
});

test('a long ?ear= value with control characters is quoted short and clean', async () => {
  const value = encodeURIComponent('\u0007\u001b[31m' + 'x'.repeat(100000));
  const { page, close } = await visit(`http://127.0.0.1:${port}/?ear=${value}`);
  try {
    await ready(page);
    const note = await text(page, '#ear-note');
    assert.match(note, /ungültig/);
    assert.ok(note.length < 140, `the note is ${note.length} characters long`);
    assert.match(note, /…/);
    assert.doesNotMatch(note, /\p{Cc}/u);
    const fits = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
    assert.ok(fits, 'nothing is pushed off screen');
  } finally {
    await close();
  }
});
