// The recording is what the worklet played, sample for sample: a listener node beside the
// destination hears the worklet's two channels as they left, and the page's recordings (rendered
// again by the program's worker) must hold the same floats, over a tone that retunes, a change of
// ear while it sounds and the silence after it, with shared memory and over a port.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { browserForTests, press, sleep } from './support.mjs';

const rig = browserForTests();

// In the page before its scripts: every worklet module comes with a listener's, and the node
// that connects to the destination is heard by a listener too.
function listen() {
  const source = `class Listener extends AudioWorkletProcessor {
    constructor() { super(); this.port.onmessage = () => this.port.postMessage(null); }
    process(inputs) {
      const i = inputs[0];
      if (i.length) this.port.postMessage([i[0].slice(), (i[1] || i[0]).slice()]);
      return true;
    }
  }
  registerProcessor('test-listener', Listener);`;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const addModule = window.AudioWorklet.prototype.addModule;
  window.AudioWorklet.prototype.addModule = async function (...args) {
    await addModule.call(this, url);
    return addModule.apply(this, args);
  };
  const connect = AudioNode.prototype.connect;
  window.heard = { left: [], right: [] };
  AudioNode.prototype.connect = function (to, ...rest) {
    const r = connect.call(this, to, ...rest);
    if (this instanceof AudioWorkletNode && to === this.context.destination && !window.heard.node) {
      const node = new AudioWorkletNode(this.context, 'test-listener', {
        numberOfInputs: 1,
        numberOfOutputs: 0,
        channelCount: 2,
        channelCountMode: 'explicit',
        channelInterpretation: 'discrete',
      });
      window.heard.node = node;
      node.port.onmessage = (e) => {
        if (!e.data) return window.heard.flushed && window.heard.flushed();
        window.heard.left.push(e.data[0]);
        window.heard.right.push(e.data[1]);
      };
      connect.call(this, node);
    }
    return r;
  };
}

const withoutServiceWorker = () =>
  Object.defineProperty(Navigator.prototype, 'serviceWorker', { configurable: true, get: () => undefined });

for (const isolated of [true, false]) {
  test(`the recordings are what the worklet played (${isolated ? 'shared memory' : 'a port'})`, async () => {
    const context = await rig.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1000, height: 700 });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.evaluateOnNewDocument(listen);
    if (!isolated) await page.evaluateOnNewDocument(withoutServiceWorker);
    await page.goto(rig.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
    assert.equal(await page.evaluate(() => window.tonalvia.isolated), isolated);
    await page.mouse.click(900, 650);
    await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
    await sleep(4500); // the start screen
    await press(page, '3'); // the generator
    await sleep(500);
    for (const key of ['UP', 'UP', 'DOWN']) {
      await press(page, key);
      await sleep(400);
    }
    await page.evaluate(() => window.tonalvia.route('left'));
    await sleep(400);
    await page.evaluate(() => window.tonalvia.route('both'));
    await sleep(300);
    await press(page, 'ESC');
    await sleep(500);
    // Both recordings and what was heard, from the same moment on: the page is paused first,
    // so that nothing more plays in between.
    const result = await page.evaluate(async () => {
      window.tonalvia.pause();
      await new Promise((r) => setTimeout(r, 300));
      await new Promise((r) => {
        window.heard.flushed = r;
        window.heard.node.port.postMessage('flush');
      });
      const join = (parts) => {
        const out = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
        let at = 0;
        for (const p of parts) {
          out.set(p, at);
          at += p.length;
        }
        return out;
      };
      const floats = async (kind) => new Float32Array((await (await window.tonalvia.recording(kind)).arrayBuffer()).slice(58));
      const mono = await floats();
      const stereo = await floats('stereo');
      const left = join(window.heard.left);
      const right = join(window.heard.right);
      // The listener hears the worklet's quanta from its own start on, the recording holds every
      // frame played: they are lined up at the first sounding sample.
      const first = (s, step = 1) => {
        for (let i = 0; i < s.length; i += step) if (s[i] !== 0) return i / step;
        return -1;
      };
      const m0 = first(mono);
      const h0 = first(left);
      // Bit for bit: the same floats, zeros and their signs included.
      const same = Object.is;
      let checked = 0;
      let differ = null;
      for (let k = 0; m0 + k < mono.length && h0 + k < left.length; k++) {
        const r = [mono[m0 + k], stereo[2 * (m0 + k)], stereo[2 * (m0 + k) + 1]];
        const h = [left[h0 + k], left[h0 + k], right[h0 + k]];
        if (!r.every((v, i) => same(v, h[i]))) {
          differ = { k, recorded: r, heard: h };
          break;
        }
        checked++;
      }
      let sounding = 0;
      for (const s of mono) if (s !== 0) sounding++;
      let leftOnly = 0;
      for (let i = 0; i < left.length; i++) if (left[i] !== 0 && right[i] === 0) leftOnly++;
      return { m0, h0, checked, differ, sounding, leftOnly, frames: mono.length, stereo: stereo.length, gaps: window.tonalvia.gaps };
    });
    assert.equal(result.gaps, 0);
    assert.ok(result.m0 >= 0 && result.h0 >= 0, 'sound was recorded and heard');
    assert.equal(result.differ, null, `recorded and heard differ: ${JSON.stringify(result.differ)}`);
    assert.equal(result.stereo, 2 * result.frames);
    assert.ok(result.checked > 2 * 44100, `${result.checked} frames compared`);
    assert.ok(result.leftOnly > 0.3 * 44100, 'the change of ear is in what was compared');
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('after a restart the recording holds what the new program played, never samples of the old one', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await sleep(4500);
  await press(page, '3');
  await sleep(500);
  await press(page, 'UP');
  await sleep(1000);
  const sounding = () =>
    page.evaluate(async () => {
      const s = new Float32Array((await (await window.tonalvia.recording()).arrayBuffer()).slice(58));
      return { frames: s.length, sounding: s.filter((x) => x !== 0).length };
    });
  const before = await sounding();
  assert.ok(before.sounding > 0.5 * 44100, 'the tone is recorded');
  // The old program's worker goes with its log: its frames cannot be rendered again.
  await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await fetch('Tonalvia.dat')).arrayBuffer());
    await window.tonalvia.load(bytes, 'Tonalvia.dat');
  });
  await page.waitForFunction(() => window.tonalvia.ready, { timeout: 15000 });
  await sleep(1000);
  const after = await sounding();
  assert.equal(after.sounding, 0, 'the new program has not sounded yet');
  assert.ok(after.frames < before.frames, `${after.frames} frames after the restart, ${before.frames} before`);
  await context.close();
});
