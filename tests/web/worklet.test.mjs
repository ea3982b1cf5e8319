// The audio worklet on its own (web/worklet.js in a stand-in of the audio thread's scope): it
// plays the blocks at their frames, tells silence that was announced from a gap, and keeps at
// most the last stretch of which frames it played and which were gaps.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { root } from './support.mjs';

const source = fs.readFileSync(path.join(root, 'web/worklet.js'), 'utf8');

// A worklet instance with a port whose messages the test sees.
function makeWorklet(options = {}) {
  const posted = [];
  let Processor = null;
  class AudioWorkletProcessor {
    constructor() {
      this.port = { postMessage: (m) => posted.push(m), onmessage: null };
    }
  }
  const scope = {
    AudioWorkletProcessor,
    sampleRate: 1000,
    registerProcessor: (name, cls) => {
      Processor = cls;
    },
  };
  vm.runInNewContext(source, scope);
  // The page's status as often as the reports of a port would come: the test reads either.
  const w = new Processor({ processorOptions: { statusFrames: options.reportFrames, ...options } });
  const send = (m) => w.port.onmessage({ data: m });
  const play = (quanta) => {
    const out = [];
    for (let q = 0; q < quanta; q++) {
      const buf = new Float32Array(128);
      w.process([], [[buf]]);
      out.push(...buf);
    }
    return out;
  };
  const reports = () => posted.filter((m) => m.type === 'status');
  return { w, send, play, posted, reports };
}

const ramp = (n, from) => Float32Array.from({ length: n }, (_, i) => from + i);

test('blocks play at their frames; announced silence is no gap, a missing block is', () => {
  const { send, play, reports } = makeWorklet({ reportFrames: 128 });
  send({ type: 'reset', generation: 1 });
  send({ type: 'block', generation: 1, start: 0, frames: 100, open: false, samples: ramp(100, 1) });
  // Frames 100-149 never come: a gap. Then a block that says silence follows it.
  send({ type: 'block', generation: 1, start: 150, frames: 50, open: true, samples: ramp(50, 151) });
  // A block of an older generation is not played.
  send({ type: 'block', generation: 0, start: 200, frames: 56, open: false, samples: ramp(56, 9) });
  const out = play(2);
  assert.deepEqual(out.slice(0, 100), Array.from(ramp(100, 1)));
  assert.ok(out.slice(100, 150).every((x) => x === 0));
  assert.deepEqual(out.slice(150, 200), Array.from(ramp(50, 151)));
  assert.ok(out.slice(200).every((x) => x === 0));
  const last = reports().at(-1);
  assert.equal(last.generation, 1);
  assert.equal(last.frames, 256);
  assert.equal(last.gaps, 50, 'only the missing frames count');
});

test('a silent block (no samples) plays zeros and a reset forgets everything held', () => {
  const { send, play, reports } = makeWorklet({ reportFrames: 128 });
  send({ type: 'reset', generation: 1 });
  send({ type: 'block', generation: 1, start: 0, frames: 128, open: false, samples: null });
  send({ type: 'block', generation: 1, start: 128, frames: 128, open: false, samples: ramp(128, 1) });
  assert.ok(play(1).every((x) => x === 0));
  send({ type: 'reset', generation: 2 });
  assert.ok(play(1).every((x) => x === 0), 'the held block of generation 1 is gone');
  const last = reports().at(-1);
  assert.equal(last.generation, 2);
  assert.equal(last.frames, 128);
  assert.equal(last.gaps, 0);
});

test('the recording keeps the frames each generation played and its gaps, the last stretch only', () => {
  const { send, play, posted } = makeWorklet({ reportFrames: 128, keepFrames: 3000 });
  send({ type: 'reset', generation: 1 });
  // 2048 frames of sound, 200 missing (a gap), silence announced after 3000; then a new
  // generation of 1024 frames, 100 of them missing after its first 128: 3072 + 1024 played.
  send({ type: 'block', generation: 1, start: 0, frames: 2048, open: false, samples: ramp(2048, 1) });
  send({ type: 'block', generation: 1, start: 2248, frames: 752, open: true, samples: null });
  play(24);
  // A pause plays no frames and is not in the recording.
  send({ type: 'hold', on: true });
  play(5);
  send({ type: 'hold', on: false });
  send({ type: 'reset', generation: 2 });
  send({ type: 'block', generation: 2, start: 0, frames: 128, open: false, samples: ramp(128, 1) });
  send({ type: 'block', generation: 2, start: 228, frames: 796, open: true, samples: null });
  play(8);
  send({ type: 'played', id: 7 });
  const rec = posted.find((m) => m.type === 'played');
  assert.equal(rec.id, 7);
  assert.equal(rec.dropped, 3072 + 1024 - 3000);
  assert.deepEqual(JSON.parse(JSON.stringify(rec.runs)), [
    { generation: 1, from: 1096, to: 3072, gaps: [2048, 2248] },
    { generation: 2, from: 0, to: 1024, gaps: [128, 228] },
  ]);
  assert.ok(!posted.some((m) => m.samples), 'no samples are kept');
});

test('a change of ear moves each side on a raised cosine, and the stereo recording is what left', () => {
  // 1000 frames a second: the move takes 5 frames.
  const { w, send, posted } = makeWorklet({ reportFrames: 128 });
  send({ type: 'reset', generation: 1 });
  const tone = Float32Array.from({ length: 1024 }, (_, i) => (i % 20 < 10 ? 0.35 : -0.35));
  send({ type: 'block', generation: 1, start: 0, frames: 1024, open: true, samples: tone });
  const left = [];
  const right = [];
  // The ear changes between quanta: at once before anything played, then as moves, one of them
  // turned back half-way (quanta of 3 frames here).
  const changes = { 0: 'right', 2: 'both', 10: 'left', 11: 'right', 20: 'both' };
  for (let q = 0; q < 40; q++) {
    if (changes[q]) send({ type: 'ear', ear: changes[q] });
    const l = new Float32Array(3);
    const r = new Float32Array(3);
    w.process([], [[l, r]]);
    left.push(...l);
    right.push(...r);
  }
  assert.ok(left.slice(0, 6).every((s) => Object.is(s, 0)), 'the first choice holds at once');
  assert.deepEqual(right.slice(0, 6), Array.from(tone.subarray(0, 6)));
  for (const ch of [left, right]) {
    let steepest = 0;
    for (let i = 1; i < ch.length; i++) steepest = Math.max(steepest, Math.abs(ch[i] / tone[i] - ch[i - 1] / tone[i - 1]));
    assert.ok(steepest <= Math.sin(Math.PI / 10) + 1e-6, `a move of ${steepest} in a frame`);
  }
  assert.deepEqual(left.slice(-30), Array.from(tone.subarray(90, 120)), 'both at the end');
  assert.deepEqual(right.slice(-30), Array.from(tone.subarray(90, 120)));
  // The recording's signal as the page hands it over, in two stretches: what left, channel by channel.
  const both = [];
  for (const [at, n] of [
    [0, 50],
    [50, 70],
  ]) {
    send({ type: 'stereo', id: at, at, samples: tone.slice(at, at + n) });
    both.push(...posted.find((m) => m.type === 'stereo' && m.id === at).samples);
  }
  assert.deepEqual(both.filter((_, i) => i % 2 === 0), left);
  assert.deepEqual(both.filter((_, i) => i % 2 === 1), right);
});
