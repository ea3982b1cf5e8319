// The program on its worker: its sound holds while the page's thread is busy (over shared memory
// where the service worker isolates the page, over a port of its own where nothing does), an
// audio session is asked for playback and its interruption is a pause, and a worker that does not
// load or is stopped leaves a note and no half-started program.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { browserForTests, delivered, openPage, press, serveSite, sleep } from './support.mjs';

const rig = browserForTests();

// A page with no service worker: not isolated, the sound over a message port.
const withoutServiceWorker = () =>
  Object.defineProperty(Navigator.prototype, 'serviceWorker', { configurable: true, get: () => undefined });

async function pageOf(context, { isolated }) {
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  if (!isolated) await page.evaluateOnNewDocument(withoutServiceWorker);
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
  return page;
}

// The recording's longest run of exact zeros between its first and last sounding sample.
async function longestSilence(page) {
  return page.evaluate(async () => {
    const buf = await (await window.tonalvia.recording()).arrayBuffer();
    const s = new Float32Array(buf.slice(58));
    let first = 0;
    while (first < s.length && s[first] === 0) first++;
    let last = s.length - 1;
    while (last > first && s[last] === 0) last--;
    let longest = 0;
    let run = 0;
    for (let i = first; i <= last; i++) {
      run = s[i] === 0 ? run + 1 : 0;
      if (run > longest) longest = run;
    }
    return { longest, sounding: last - first };
  });
}

describe('a busy page thread (a 100 ms task every 500 ms) during the sweep', () => {
  for (const isolated of [true, false]) {
    test(isolated ? 'isolated: a shared ring' : 'not isolated: a port of their own', async () => {
      const context = await rig.browser.createBrowserContext();
      const page = await pageOf(context, { isolated });
      assert.equal(await page.evaluate(() => window.tonalvia.isolated), isolated);
      await page.mouse.click(900, 650);
      await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
      await sleep(4500); // the start screen
      await press(page, '1');
      await sleep(300);
      await press(page, 'ENTER');
      // What a phone's garbage collection, layout or another script does to the page's thread.
      await page.evaluate(() => {
        window.busy = setInterval(() => {
          const t = performance.now();
          while (performance.now() - t < 100);
        }, 500);
      });
      await sleep(6000); // the 2 s pause, then 4 s of the sweep
      await page.evaluate(() => clearInterval(window.busy));
      await press(page, 'SPACE');
      await sleep(600); // the worklet's status reaches the page
      assert.equal(await page.evaluate(() => window.tonalvia.gaps), 0, 'no gap in the worklet');
      const { longest, sounding } = await longestSilence(page);
      assert.ok(sounding > 3 * 44100, `${sounding} samples of sweep`);
      assert.ok(longest <= 2, `a silence of ${longest} samples in the sweep`);
      assert.deepEqual(page.errors, []);
      await context.close();
    });
  }
});

test('an audio session plays back; its interruption stands the program still until a tap', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  // Safari's navigator.audioSession, as a stand-in.
  await page.evaluateOnNewDocument(() => {
    const session = new EventTarget();
    session.type = 'auto';
    session.state = 'active';
    session.typeWhenSoundStarted = null;
    Object.defineProperty(Navigator.prototype, 'audioSession', { configurable: true, get: () => session });
    const Original = window.AudioContext;
    window.AudioContext = class extends Original {
      constructor(o) {
        super(o);
        if (o && o.latencyHint) session.typeWhenSoundStarted = session.type;
      }
    };
  });
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
  assert.equal(await page.evaluate(() => navigator.audioSession.type), 'auto', 'untouched before sound');
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  assert.equal(await page.evaluate(() => navigator.audioSession.typeWhenSoundStarted), 'playback');

  await sleep(4500);
  await press(page, '3'); // the generator: a steady tone
  await sleep(300);
  await press(page, 'UP');
  await sleep(700);
  const seconds = () =>
    page.evaluate(async () => ((await (await window.tonalvia.recording()).arrayBuffer()).byteLength - 58) / 4 / 48000);
  await page.evaluate(() => {
    navigator.audioSession.state = 'interrupted';
    navigator.audioSession.dispatchEvent(new Event('statechange'));
  });
  assert.equal(await page.evaluate(() => window.tonalvia.paused), 'waiting');
  const note = await page.$eval('#pause-note', (n) => (n.hidden ? '' : n.textContent));
  assert.match(note, /Bitte einmal auf die Seite tippen/);
  const before = await seconds();
  await sleep(2000);
  assert.ok((await seconds()) - before < 0.2, 'nothing plays while interrupted');
  // The call is over; a tap brings the sound back, and the program with it.
  await page.evaluate(() => {
    navigator.audioSession.state = 'active';
  });
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.paused === false, { timeout: 3000 });
  await sleep(1000);
  assert.ok((await seconds()) - before > 0.5, 'the tone goes on');
  assert.equal(await page.evaluate(() => window.tonalvia.gaps), 0);
  await context.close();
});

test('bad input: a worker that does not load leaves a note and nothing started', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(withoutServiceWorker);
  // The server itself refuses the program: the page's request interception does not reliably
  // see what a worker fetches.
  const broken = await serveSite({ refuse: (name) => name.endsWith('tonalvia-program.wasm') });
  after(() => broken.server.close());
  await page.goto(broken.url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('file-note').hidden, { timeout: 10000 });
  const text = await page.$eval('#file-note', (n) => n.textContent);
  assert.match(text, /^Das Programm konnte nicht geladen werden/);
  await sleep(500);
  assert.deepEqual(await page.evaluate(() => [window.tonalvia.ready, window.tonalvia.framesDrawn]), [false, 0]);
  await context.close();
});

test('a worker the browser stops: the page says so and starts it again', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await openPage(context, rig.url);
  await page.waitForFunction(() => window.tonalvia.framesDrawn > 0);
  const worker = page.workers().find((w) => w.url().includes('bridge.js'));
  assert.ok(worker, 'the program runs on a worker');
  await worker.close();
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 10000 });
  assert.match(await page.$eval('#ended-text', (n) => n.textContent), /Der Browser hat das Programm angehalten/);
  await page.click('#restart');
  await page.waitForFunction(() => window.tonalvia.ready && window.tonalvia.framesDrawn > 0, { timeout: 10000 });
  await context.close();
});

test('a settings file of more than 1 MiB is read as far as the program reads, as on the desktop', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await openPage(context, rig.url);
  const big = Buffer.concat([delivered, Buffer.alloc(1200 * 1024, 'x')]);
  await page.evaluate((bytes) => window.tonalvia.load(new Uint8Array(bytes), 'Gross.dat'), Array.from(big));
  await page.waitForFunction(() => window.tonalvia.ready, { timeout: 10000 });
  await sleep(5500); // past the start screen: start-up accepted it
  assert.equal(await page.evaluate(() => window.tonalvia.ended), false, 'a valid file with junk behind it starts');
  assert.match(await page.$eval('#file-note', (n) => n.textContent), /liest wie am PC nur den Anfang/);
  const kept = await page.evaluate(() => localStorage.getItem('tonalvia:Tonalvia.dat').length);
  assert.equal(kept, (1 << 20) + 1, 'what was read is the file in force');
  await context.close();
});
