// The audio thread's side of the browser host: plays the sample blocks the synthesiser rendered
// on the program's worker (web/bridge.js), at the context's own rate, and tells the worker how
// many frames it has played; those frames are the tone queue's clock. It computes no sound of its
// own, and nothing between it and the worker passes the page's thread: where the page is
// cross-origin isolated the two share a ring of samples and its control words, elsewhere the
// worker's blocks and this side's reports travel over a message port of their own.
//
// Blocks carry the frame at which they play, counted from 0 in each generation (the page starts
// a new one whenever it (re)starts the sound). A frame no block covers is silence when the block
// before it said that silence follows ("open"), and a gap otherwise: gaps are counted and
// reported, so a test can tell a clean run from one whose worker fell behind. The page hears of
// the frames and gaps now and then, for its notes and its tests.
//
// It also keeps what it played, as 1-second chunks (runs of silence only as their length), for
// the page's recording; the oldest fall away beyond the limit the page sets.
//
// Two output channels, routed by the ear the page chose (web/ear.js): the sounding side carries
// the program's signal unchanged, the silent side digital zero. A change of ear while a tone
// sounds moves it: each side's gain goes to its new value over 5 ms on a raised cosine (flat at
// both ends), so that no side is cut or started in one sample (a click). The recording keeps the
// signal once and, by frame, what each channel was seen to carry after the routing (the signal
// under its gain, or anything else, which a stereo recording shows as NaN), so that its stereo
// form is what reached the two channels.

// The shared ring's control words (web/bridge.js writes WRITE_*, OPEN and HOLD, this side the rest).
const C = { WRITE_GEN: 0, WRITE_END: 1, OPEN: 2, READ_GEN: 3, READ_FRAMES: 4, GAPS: 5, HOLD: 6 };

// How long a change of ear takes. Its steepest slope adds at most pi / (2 * 5 ms) of the tone's
// amplitude per second to the tone's own, which is far less than a tone of the program's range
// changes by in that time: the largest step between two samples stays the tone's own.
const EAR_RAMP_S = 0.005;

// A channel's gain: `from` until the frame `start` (counted in recorded frames, so that a pause
// holds it), then on a raised cosine to `to`, reached rampFrames later.
const UNITY = Object.freeze({ from: 1, to: 1, start: 0 });

// A sample under a gain; the steady gains give the sample itself and digital zero (never -0).
function applied(v, g) {
  return g === 1 ? v : g === 0 ? 0 : v * g;
}

class TonalviaOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    this.reportEvery = o.reportFrames || 1024;
    // The page's status: at the start of a generation and then about four times a second.
    this.statusEvery = o.statusFrames || Math.round(sampleRate / 4);
    this.sinceStatus = 0;
    if (o.ring) {
      this.ctl = new Int32Array(o.ring, 0, 16);
      this.ring = new Float32Array(o.ring, 64);
    }
    this.worker = null;
    this.keepFrames = o.keepFrames || 600 * sampleRate;
    this.generation = -1;
    this.reset(0);
    this.ear = 'both';
    this.rampFrames = Math.max(1, Math.round(EAR_RAMP_S * sampleRate));
    this.sides = { left: UNITY, right: UNITY };
    // What the channels carried from absolute recorded frames on (a side's gain, or 'x');
    // dropped counts the frames fallen away in front.
    this.recording = { chunks: [], frames: 0, dropped: 0, carried: [{ at: 0, left: UNITY, right: UNITY }] };
    this.signal = new Float32Array(128);
    this.chunk = null;
    this.chunkFill = 0;
    this.port.onmessage = (e) => this.message(e.data);
  }

  reset(generation) {
    this.generation = generation;
    this.frame = 0;
    this.blocks = [];
    this.open = true; // nothing received yet: silence, not a gap
    this.gaps = 0;
    this.sinceReport = this.reportEvery; // report at once
    this.sinceStatus = this.statusEvery;
    if (this.ctl) {
      Atomics.store(this.ctl, C.READ_FRAMES, 0);
      Atomics.store(this.ctl, C.GAPS, 0);
      Atomics.store(this.ctl, C.READ_GEN, generation);
    }
  }

  // The worker's port: its blocks and its hold.
  workerMessage(m) {
    if (m.type === 'block') {
      if (m.generation !== this.generation) return;
      // Blocks arrive in order; one entirely in the past is a gap already counted.
      if (m.start + m.frames > this.frame) this.blocks.push(m);
    } else if (m.type === 'hold') {
      // The pause: no frame passes, so the tone queue's clock stands still.
      this.holding = m.on;
    }
  }

  message(m) {
    if (m.type === 'port') {
      if (this.worker) this.worker.close();
      this.worker = m.port;
      this.holding = false;
      if (this.worker) this.worker.onmessage = (e) => this.workerMessage(e.data);
    } else if (m.type === 'block') {
      if (m.generation !== this.generation) return;
      // Blocks arrive in order; one entirely in the past is a gap already counted.
      if (m.start + m.frames > this.frame) this.blocks.push(m);
    } else if (m.type === 'reset') {
      this.reset(m.generation);
    } else if (m.type === 'hold') {
      // The page's pause: no frame passes, so the tone queue's clock stands still.
      this.holding = m.on;
    } else if (m.type === 'ear') {
      this.setEar(m.ear);
    } else if (m.type === 'recording') {
      const chunks = this.snapshot();
      this.port.postMessage({
        type: 'recording',
        id: m.id,
        channels: m.stereo ? 2 : 1,
        chunks: m.stereo ? this.stereo(chunks) : chunks,
      });
    }
  }

  snapshot() {
    const out = this.recording.chunks.slice();
    if (this.chunk && this.chunkFill > 0) out.push(this.chunk.slice(0, this.chunkFill));
    return out;
  }

  setEar(ear) {
    if (ear !== 'left' && ear !== 'right' && ear !== 'both') return;
    this.ear = ear;
    const rec = this.recording;
    const at = rec.dropped + rec.frames; // the next frame played
    const towards = (side, to) => {
      if (side.to === to) return side; // there already, or on its way
      // Before anything played there is nothing to move: the choice holds at once.
      const from = at === 0 ? to : this.gainAt(side, at);
      return { from, to, start: at };
    };
    this.sides = {
      left: towards(this.sides.left, ear === 'right' ? 0 : 1),
      right: towards(this.sides.right, ear === 'left' ? 0 : 1),
    };
  }

  gainAt(side, f) {
    if (f >= side.start + this.rampFrames) return side.to;
    if (f <= side.start) return side.from;
    const t = (f - side.start) / this.rampFrames;
    return side.from + ((side.to - side.from) * (1 - Math.cos(Math.PI * t))) / 2;
  }

  // One channel: the signal of the frames from `at` on under the side's gain.
  gained(c, side, signal, at, n) {
    if (at >= side.start + this.rampFrames) {
      if (side.to === 1) c.set(signal.subarray(0, n));
      else if (side.to === 0) c.fill(0);
      else for (let i = 0; i < n; i++) c[i] = signal[i] * side.to;
    } else {
      for (let i = 0; i < n; i++) c[i] = applied(signal[i], this.gainAt(side, at + i));
    }
  }

  // What the channels carried for the frames just kept: each side's gain as routed, or 'x'.
  noteCarried(channels, signal, frames) {
    const rec = this.recording;
    const at = rec.dropped + rec.frames - frames;
    const mono = channels.length < 2;
    const expected = mono ? [UNITY, UNITY] : [this.sides.left, this.sides.right];
    const seen = (c, side) => {
      for (let i = 0; i < frames; i++) {
        if (c[i] !== Math.fround(applied(signal[i], this.gainAt(side, at + i)))) return 'x';
      }
      return side;
    };
    const left = seen(channels[0], expected[0]);
    const right = mono ? left : seen(channels[1], expected[1]);
    const last = rec.carried[rec.carried.length - 1];
    if (last.left === left && last.right === right) return;
    if (last.at === at) rec.carried.pop();
    rec.carried.push({ at, left, right });
  }

  // The channels' frames as they left: interleaved left, right; silence stays a count (of samples).
  stereo(chunks) {
    const carried = this.recording.carried;
    const as = (side, v, f) => (side === 'x' ? NaN : applied(v, this.gainAt(side, f)));
    let at = this.recording.dropped;
    let e = 0;
    const out = [];
    for (const c of chunks) {
      const n = typeof c === 'number' ? c : c.length;
      if (typeof c === 'number') {
        out.push(2 * n);
      } else {
        const both = new Float32Array(2 * n);
        for (let i = 0; i < n; i++) {
          while (e + 1 < carried.length && carried[e + 1].at <= at + i) e++;
          both[2 * i] = as(carried[e].left, c[i], at + i);
          both[2 * i + 1] = as(carried[e].right, c[i], at + i);
        }
        out.push(both);
      }
      at += n;
    }
    return out;
  }

  // The played frames, for the recording.
  keep(samples) {
    let silent = true;
    for (let i = 0; i < samples.length; i++) {
      if (samples[i] !== 0) {
        silent = false;
        break;
      }
    }
    const rec = this.recording;
    if (silent) {
      this.closeChunk();
      const last = rec.chunks[rec.chunks.length - 1];
      if (typeof last === 'number') rec.chunks[rec.chunks.length - 1] = last + samples.length;
      else rec.chunks.push(samples.length);
    } else {
      for (let i = 0; i < samples.length; ) {
        if (!this.chunk) {
          this.chunk = new Float32Array(sampleRate);
          this.chunkFill = 0;
        }
        const n = Math.min(samples.length - i, this.chunk.length - this.chunkFill);
        this.chunk.set(samples.subarray(i, i + n), this.chunkFill);
        this.chunkFill += n;
        i += n;
        if (this.chunkFill === this.chunk.length) this.closeChunk();
      }
    }
    rec.frames += samples.length;
    // Exactly the last keepFrames: whole chunks go, the oldest one left is cut to fit.
    while (rec.frames > this.keepFrames && rec.chunks.length > 0) {
      const first = rec.chunks[0];
      const length = typeof first === 'number' ? first : first.length;
      const over = rec.frames - this.keepFrames;
      if (over >= length) {
        rec.chunks.shift();
        rec.frames -= length;
        rec.dropped += length;
      } else {
        rec.chunks[0] = typeof first === 'number' ? first - over : first.subarray(over);
        rec.frames -= over;
        rec.dropped += over;
      }
    }
    // What held at the first kept frame stays; what came before it is gone.
    while (rec.carried.length > 1 && rec.carried[1].at <= rec.dropped) rec.carried.shift();
  }

  closeChunk() {
    if (!this.chunk) return;
    this.recording.chunks.push(this.chunkFill === this.chunk.length ? this.chunk : this.chunk.slice(0, this.chunkFill));
    this.chunk = null;
    this.chunkFill = 0;
  }

  // The frames [frame, frame + n) from the shared ring.
  fromRing(out, n) {
    const ctl = this.ctl;
    let end = 0;
    let open = true; // nothing written yet for this generation: silence, not a gap
    if (Atomics.load(ctl, C.WRITE_GEN) === this.generation) {
      end = Atomics.load(ctl, C.WRITE_END);
      open = Atomics.load(ctl, C.OPEN) === 1;
    }
    const size = this.ring.length;
    for (let i = 0; i < n; i++) {
      const f = this.frame + i;
      if (f < end) {
        out[i] = this.ring[f % size];
      } else {
        out[i] = 0;
        if (!open) this.gaps++;
      }
    }
  }

  process(inputs, outputs) {
    if (this.holding || (this.ctl && Atomics.load(this.ctl, C.HOLD) === 1)) {
      for (const c of outputs[0]) c.fill(0);
      return true;
    }
    const out = outputs[0][0];
    const n = out.length;
    let i = 0;
    if (this.ctl) {
      this.fromRing(out, n);
      i = n;
    }
    while (i < n) {
      const f = this.frame + i;
      while (this.blocks.length && this.blocks[0].start + this.blocks[0].frames <= f) {
        this.open = this.blocks[0].open;
        this.blocks.shift();
      }
      const b = this.blocks[0];
      if (b && b.start <= f) {
        const m = Math.min(n - i, b.start + b.frames - f);
        if (b.samples) out.set(b.samples.subarray(f - b.start, f - b.start + m), i);
        else out.fill(0, i, i + m);
        i += m;
      } else {
        const m = b ? Math.min(n - i, b.start - f) : n - i;
        out.fill(0, i, i + m);
        if (!this.open) this.gaps += m;
        i += m;
      }
    }
    this.frame += n;
    this.keep(out);
    if (this.signal.length < n) this.signal = new Float32Array(n);
    this.signal.set(out);
    this.route(outputs[0], this.signal, n);
    this.noteCarried(outputs[0], this.signal, n);
    const report = { type: 'report', generation: this.generation, frames: this.frame, gaps: this.gaps };
    if (this.ctl) {
      Atomics.store(this.ctl, C.GAPS, this.gaps);
      Atomics.store(this.ctl, C.READ_FRAMES, this.frame);
    } else if (this.worker) {
      this.sinceReport += n;
      if (this.sinceReport >= this.reportEvery) {
        this.sinceReport = 0;
        this.worker.postMessage(report);
      }
    }
    this.sinceStatus += n;
    if (this.sinceStatus >= this.statusEvery) {
      this.sinceStatus = 0;
      report.type = 'status';
      this.port.postMessage(report);
    }
    return true;
  }

  // Channel 0 holds the signal; a mono output (one channel) carries it whatever the ear.
  route(channels, signal, n) {
    if (channels.length < 2) return;
    const rec = this.recording;
    const at = rec.dropped + rec.frames - n;
    for (let c = 1; c < channels.length; c++) this.gained(channels[c], this.sides.right, signal, at, n);
    this.gained(channels[0], this.sides.left, signal, at, n);
  }
}

registerProcessor('tonalvia-output', TonalviaOutput);
