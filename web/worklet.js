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
// For the page's recording it keeps what it played, but not as samples: the program's worker
// keeps what its synthesiser took in and renders the same samples again on request. Here stay
// the frames each generation played and those it had to fill as gaps (silence in the recording,
// as they were here), in the order played; the oldest fall away beyond the limit the page sets.
//
// Two output channels, routed by the ear the page chose (web/ear.js): the sounding side carries
// the program's signal unchanged, the silent side digital zero. A change of ear while a tone
// sounds moves it: each side's gain goes to its new value over 5 ms on a raised cosine (flat at
// both ends), so that no side is cut or started in one sample (a click). The recording keeps the
// signal once and, by frame, what each channel was seen to carry after the routing (the signal
// under its gain, or anything else, which a stereo recording shows as NaN), so that its stereo
// form is what reached the two channels: the page hands it the signal of the recording a stretch
// at a time, and it gives it back as the two channels.

// The shared ring's control words (web/bridge.js writes WRITE_*, OPEN and HOLD, this side the rest).
const C = { WRITE_GEN: 0, WRITE_END: 1, OPEN: 2, READ_GEN: 3, READ_FRAMES: 4, GAPS: 5, HOLD: 6, WANT: 7 };
// What is written ahead of the frames played, below which this side wakes the worker (WANT is
// counted up and notified) rather than the worker looking every 20 ms. From the full lead (64 ms,
// SoundClock::kLeadMs) two bursts of the audio thread (Chromium 20 ms, WebKit 23 ms) leave 24 and
// 17.6 ms, one burst 44 and 41 ms: the worker wakes once every two bursts and has the time of one
// or two more to answer; it answers within a millisecond, as nothing else runs on it. In
// Chromium during a sweep its thread took 1.7 % of a core looking 50 times a second (most of it
// the wakes themselves: an empty 20 ms timer costs 0.5 %), and 1.0 % woken some 25 times a
// second; all the browser's processes 4.0 % above an empty page, and 3.1 % (medians of three
// rounds alternated with the empty page, by thread from the scheduler's counts).
const WANT_MS = 30;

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
      this.wantBelow = Math.round((WANT_MS * sampleRate) / 1000);
    }
    this.worker = null;
    this.keepFrames = o.keepFrames || 600 * sampleRate;
    this.generation = -1;
    this.reset(0);
    this.ear = 'both';
    this.rampFrames = Math.max(1, Math.round(EAR_RAMP_S * sampleRate));
    this.sides = { left: UNITY, right: UNITY };
    // The frames played: runs of a generation's frames { generation, from, to, gaps } (gaps as
    // [from, to, from, to, ...] of its frames), frames in all and those fallen away in front; and
    // what the channels carried from absolute recorded frames on (a side's gain, or 'x').
    this.recording = { runs: [], frames: 0, dropped: 0, carried: [{ at: 0, left: UNITY, right: UNITY }] };
    this.quantumGaps = [];
    this.signal = new Float32Array(128);
    this.port.onmessage = (e) => this.message(e.data);
  }

  reset(generation) {
    this.generation = generation;
    this.frame = 0;
    this.blocks = [];
    this.open = true; // nothing received yet: silence, not a gap
    this.gaps = 0;
    this.wantedAt = -1; // the written end the worker was last woken for (over the ring)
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
    } else if (m.type === 'played') {
      const rec = this.recording;
      const runs = rec.runs.map((r) => ({ generation: r.generation, from: r.from, to: r.to, gaps: r.gaps.slice() }));
      this.port.postMessage({ type: 'played', id: m.id, runs, dropped: rec.dropped });
    } else if (m.type === 'stereo') {
      const samples = this.stereo(m.samples, m.at);
      // The signal goes back too: nothing of a recording stays for this thread's garbage.
      this.port.postMessage({ type: 'stereo', id: m.id, samples, signal: m.samples }, [samples.buffer, m.samples.buffer]);
    }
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

  // A stretch of the recording's signal from absolute recorded frame `at` on, as the channels
  // left: interleaved left, right.
  stereo(signal, at) {
    const carried = this.recording.carried;
    const as = (side, v, f) => (side === 'x' ? NaN : applied(v, this.gainAt(side, f)));
    let e = 0;
    while (e + 1 < carried.length && carried[e + 1].at <= at) e++;
    const both = new Float32Array(2 * signal.length);
    for (let i = 0; i < signal.length; i++) {
      while (e + 1 < carried.length && carried[e + 1].at <= at + i) e++;
      both[2 * i] = as(carried[e].left, signal[i], at + i);
      both[2 * i + 1] = as(carried[e].right, signal[i], at + i);
    }
    return both;
  }

  // The frames of this quantum that were gaps, [from, to) of the generation's frames.
  noteGap(from, n) {
    const g = this.quantumGaps;
    if (g.length && g[g.length - 1] === from) g[g.length - 1] = from + n;
    else g.push(from, from + n);
  }

  // The n frames just played, for the recording.
  keep(n) {
    const rec = this.recording;
    const from = this.frame - n;
    let run = rec.runs[rec.runs.length - 1];
    if (!run || run.generation !== this.generation || run.to !== from) {
      run = { generation: this.generation, from, to: from, gaps: [] };
      rec.runs.push(run);
    }
    run.to = this.frame;
    const q = this.quantumGaps;
    for (let i = 0; i < q.length; i += 2) {
      if (run.gaps.length && run.gaps[run.gaps.length - 1] === q[i]) run.gaps[run.gaps.length - 1] = q[i + 1];
      else run.gaps.push(q[i], q[i + 1]);
    }
    q.length = 0;
    rec.frames += n;
    // Exactly the last keepFrames: whole runs go, the oldest one left is cut to fit.
    while (rec.frames > this.keepFrames) {
      const first = rec.runs[0];
      const over = rec.frames - this.keepFrames;
      const length = first.to - first.from;
      if (over >= length) {
        rec.runs.shift();
        rec.frames -= length;
        rec.dropped += length;
      } else {
        first.from += over;
        rec.frames -= over;
        rec.dropped += over;
        while (first.gaps.length && first.gaps[1] <= first.from) first.gaps.splice(0, 2);
        if (first.gaps.length && first.gaps[0] < first.from) first.gaps[0] = first.from;
      }
    }
    // What held at the first kept frame stays; what came before it is gone.
    while (rec.carried.length > 1 && rec.carried[1].at <= rec.dropped) rec.carried.shift();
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
    // Running short of what the worker keeps ahead: once for each end it wrote. Silence that
    // follows ("open") too, as a worker waiting for a free slot of a full tone queue may have
    // written silence last (its queue was empty at the moment), and the slot comes with this.
    if (end !== this.wantedAt && end - this.frame - n < this.wantBelow) {
      this.wantedAt = end;
      Atomics.add(ctl, C.WANT, 1);
      Atomics.notify(ctl, C.WANT);
    }
    const size = this.ring.length;
    for (let i = 0; i < n; i++) {
      const f = this.frame + i;
      if (f < end) {
        out[i] = this.ring[f % size];
      } else {
        out[i] = 0;
        if (!open) {
          this.gaps++;
          this.noteGap(f, 1);
        }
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
        if (!this.open) {
          this.gaps += m;
          this.noteGap(f, m);
        }
        i += m;
      }
    }
    this.frame += n;
    this.keep(n);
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
