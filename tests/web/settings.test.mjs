// The settings file in the browser's storage: seeded from the delivered file, replaced whole by
// saving, kept across a reload; a loaded file treated exactly as the desktop program treats it and
// stored only once start-up accepted it; a file too large refused at once; storage that is
// disabled noted while the program runs with the delivered file. And the screenshot button's PNG.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';

import {
  browserForTests,
  canvasMatches,
  decodePng,
  delivered,
  openPage,
  press,
  replay,
  sleep,
} from './support.mjs';

const rig = browserForTests();
const folders = [];
after(() => {
  for (const f of folders) fs.rmSync(f, { recursive: true, force: true });
});

function replayed(script, settings) {
  const dir = replay(script, settings);
  folders.push(dir);
  return dir;
}

const stored = (page) =>
  page.evaluate(() => {
    const s = localStorage.getItem('tonalvia:Tonalvia.dat');
    return s === null ? null : Array.from(s, (c) => c.charCodeAt(0));
  });

async function freshPage() {
  const context = await rig.browser.createBrowserContext();
  const page = await openPage(context, rig.url);
  return { context, page };
}

test('saved settings are kept across a reload', async () => {
  // Monochrom chosen and saved, as the replay tool does it.
  const keys = ['4', '1', '1', '9'];
  const saved = replayed(`wait 5\n${keys.map((k) => `key ${k}\nwait 0.3\n`).join('')}wait 4\n`);
  const savedFile = fs.readFileSync(path.join(saved, 'Tonalvia.dat'));
  assert.notDeepEqual(savedFile, delivered);
  const menu = replayed('wait 5\nshot menu.png\n', savedFile);

  const { context, page } = await freshPage();
  // First visit: the delivered file is the stored one.
  assert.deepEqual(await stored(page), Array.from(delivered));
  await sleep(4500);
  for (const k of keys) {
    await press(page, k);
    await sleep(300);
  }
  await page.waitForFunction(
    (n) => (localStorage.getItem('tonalvia:Tonalvia.dat') || '').length === n,
    { timeout: 5000 },
    savedFile.length
  );
  assert.deepEqual(await stored(page), Array.from(savedFile));

  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia.ready);
  assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  await context.close();
});

test('a loaded damaged file gives the desktop\'s message and leaves the stored file', async () => {
  const damaged = Buffer.from(delivered.toString('latin1').replace(/,[^,]*$/, ''), 'latin1');
  const refused = replayed('wait 10\nfinal end.png\n', damaged);
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-load-')), 'Tonalvia.dat');
  folders.push(path.dirname(file));
  fs.writeFileSync(file, damaged);

  const { context, page } = await freshPage();
  const before = await stored(page);
  const input = await page.$('#load');
  await input.uploadFile(file);
  await page.waitForFunction(() => window.tonalvia.ended, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.tonalvia.status), 1);
  assert.equal(await canvasMatches(page, path.join(refused, 'end.png')), 0);
  assert.deepEqual(await stored(page), before);
  assert.equal(await page.$eval('#ended', (e) => e.hidden), false, 'the page offers a restart');

  // Starting again runs the stored file, not the refused one.
  await page.click('#restart');
  await page.waitForFunction(() => window.tonalvia.ready && !window.tonalvia.ended);
  const menu = replayed('wait 5\nshot menu.png\n');
  assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  await context.close();
});

test('a file over 1 MiB is read as far as the desktop reads it, and refused as it refuses it', async () => {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-load-')), 'Bild.png');
  folders.push(path.dirname(file));
  fs.writeFileSync(file, Buffer.alloc((1 << 20) + 1, 0x41));
  const { context, page } = await freshPage();
  const before = await stored(page);
  const input = await page.$('#load');
  await input.uploadFile(file);
  await page.waitForFunction(() => !document.getElementById('file-note').hidden);
  const text = await page.$eval('#file-note', (e) => e.textContent);
  assert.match(text, /liest wie am PC nur den Anfang/);
  // No settings file: the program's own refusal, and the stored file stays as it was.
  await page.waitForFunction(() => window.tonalvia.ended, { timeout: 10000 });
  assert.equal(await page.evaluate(() => window.tonalvia.status), 1);
  assert.deepEqual(await stored(page), before);
  await context.close();
});

test('without storage the program runs with the delivered file and the page says so', async () => {
  const menu = replayed('wait 5\nshot menu.png\n');
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'localStorage', {
      get() {
        throw new DOMException('The operation is insecure.', 'SecurityError');
      },
    });
  });
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready);
  const text = await page.$eval('#storage-note', (e) => (e.hidden ? '' : e.textContent));
  assert.match(text, /keinen Speicher/);
  assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  await context.close();
});

test('the screenshot is the replay tool\'s picture', async () => {
  const menu = replayed('wait 5\nshot menu.png\n');
  const { context, page } = await freshPage();
  assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  const b64 = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await window.tonalvia.screenshot()).arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  const shot = Buffer.from(b64, 'base64');
  const theirs = fs.readFileSync(path.join(menu, 'menu.png'));
  const a = decodePng(shot);
  const b = decodePng(theirs);
  assert.deepEqual(a.palette, b.palette);
  assert.ok(a.indices.equals(b.indices), 'the same colour indices');
  console.log(`# screenshot ${shot.length} bytes, the replay tool's ${theirs.length}; byte-identical: ${shot.equals(theirs)}`);
  await context.close();
});

test('a damaged stored file never leaves the page stuck: the reset brings back the delivered one', async () => {
  const damaged = Buffer.from(delivered.toString('latin1').replace(/,[^,]*$/, ''), 'latin1');
  const refused = replayed('wait 10\nfinal end.png\n', damaged);
  const menu = replayed('wait 5\nshot menu.png\n');
  const { context, page } = await freshPage();
  await page.evaluate((bytes) => {
    localStorage.setItem('tonalvia:Tonalvia.dat', String.fromCharCode(...bytes));
  }, Array.from(damaged));
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia.ended, { timeout: 10000 });
  assert.equal(await canvasMatches(page, path.join(refused, 'end.png')), 0);
  await page.click('#reset');
  await page.waitForFunction(() => window.tonalvia.ready && !window.tonalvia.ended);
  assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  assert.deepEqual(await stored(page), Array.from(delivered));
  await context.close();
});

test('full storage gives a note and the program goes on with the saved settings', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (key, value) {
      // The first visit's seed still fits; nothing after it.
      if (window.seeded) throw new DOMException('full', 'QuotaExceededError');
      window.seeded = true;
      return setItem.call(this, key, value);
    };
  });
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready);
  await sleep(4500);
  for (const k of ['4', '1', '1', '9']) {
    await press(page, k);
    await sleep(300);
  }
  await page.waitForFunction(() => !document.getElementById('storage-note').hidden, { timeout: 5000 });
  assert.match(await page.$eval('#storage-note', (e) => e.textContent), /voll/);
  assert.deepEqual(await stored(page), Array.from(delivered), 'the stored file as it was');
  assert.equal(await page.evaluate(() => window.tonalvia.ended), false);
  await context.close();
});
