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
// the program's signal unchanged, the silent side digital zero. The recording keeps the signal
// once and, by frame, what each channel was seen to carry after the routing (the signal, zero, or
// anything else, which a stereo recording shows as NaN), so that its stereo form is what reached
// the two channels.

// The shared ring's control words (web/bridge.js writes WRITE_*, OPEN and HOLD, this side the rest).
const C = { WRITE_GEN: 0, WRITE_END: 1, OPEN: 2, READ_GEN: 3, READ_FRAMES: 4, GAPS: 5, HOLD: 6 };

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
    // Ear changes at absolute recorded frames; dropped counts the frames fallen away in front.
    this.recording = { chunks: [], frames: 0, dropped: 0, carried: [{ at: 0, left: 's', right: 's' }] };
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
    if (ear === 'left' || ear === 'right' || ear === 'both') this.ear = ear;
  }

  // What the channels carried for the frames just kept: 's' the signal, 'z' zero, 'x' other.
  noteCarried(channels, signal, frames) {
    // Silence is zero on every side, whatever the routing.
    let silent = true;
    for (let i = 0; i < frames && silent; i++) silent = signal[i] === 0;
    if (silent) return;
    const seen = (c) => {
      let same = true;
      let zero = true;
      for (let i = 0; i < frames; i++) {
        if (c[i] !== signal[i]) same = false;
        if (c[i] !== 0) zero = false;
      }
      return same ? 's' : zero ? 'z' : 'x';
    };
    const left = seen(channels[0]);
    const right = channels.length > 1 ? seen(channels[1]) : left;
    const rec = this.recording;
    const last = rec.carried[rec.carried.length - 1];
    if (last.left === left && last.right === right) return;
    const at = rec.dropped + rec.frames - frames;
    if (last.at === at) rec.carried.pop();
    rec.carried.push({ at, left, right });
  }

  // The channels' frames as they left: interleaved left, right; silence stays a count (of samples).
  stereo(chunks) {
    const carried = this.recording.carried;
    const as = (tag, v) => (tag === 's' ? v : tag === 'z' ? 0 : NaN);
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
          both[2 * i] = as(carried[e].left, c[i]);
          both[2 * i + 1] = as(carried[e].right, c[i]);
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
    this.route(outputs[0]);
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
  route(channels) {
    if (channels.length < 2) return;
    const signal = channels[0];
    for (let c = 1; c < channels.length; c++) {
      if (this.ear === 'left') channels[c].fill(0);
      else channels[c].set(signal);
    }
    if (this.ear === 'right') signal.fill(0);
  }
}

registerProcessor('tonalvia-output', TonalviaOutput);
