// The program's worker: runs the C++ program (tonalvia-program.js, compiled to WebAssembly) off
// the page's thread and is the one thing the program's host talks to (web/library_tonalvia.js
// calls Module.tonalvia, which is this bridge). It hands the sound straight to the audio worklet,
// over shared memory where the page is cross-origin isolated and over a message port of its own
// otherwise, so that neither the sound nor the tone queue's clock waits for the page's thread;
// the page gets the screen's changed rows, the settings file to keep, and the program's end.
//
// Started by web/program.js with the build it belongs to in its address (?build=...): every file
// it loads carries the same, so the service worker serves it from that build's files only.
'use strict';

const SCREEN_W = 640;
const SCREEN_H = 480;
// A worklet whose frames have not moved for this long is not playing: the page's clock takes over.
const REPORT_TIMEOUT_MS = 300;
// With the worklet's frames in shared memory, the worklet wakes a wait for them when it runs
// short (web/worklet.js, WANT_MS). Where the engine has no Atomics.waitAsync nothing wakes it: it
// looks this often, well inside the 64 ms the synthesiser renders ahead (SoundClock::kLeadMs).
const RING_LOOK_MS = 20;
const waitAsync = typeof Atomics.waitAsync === 'function';
// How far ahead of the worklet the synthesiser renders over the port (SoundClock::lead; over the
// ring the host's own 64 ms, as a block is there the moment it is written). WebKit hands the
// worklet its port messages one or two of its 23 ms bursts late: a quiet page's blocks came 0.4
// to 1.5 bursts after their report, so that 46 and 60 ms left gaps in most passes, 70 ms had 0
// to 20 ms to spare and 90 ms 20 ms at the least. 90 ms puts some 15 Hz of the sweep more
// between a tone and the key that answers it, only where the page is not isolated.
const PORT_LEAD_MS = 90;
// How far past the frame the worklet last reported a run's first sound goes over the port (over
// the ring the host's own 30 ms, SoundClock::kStartMs): the report may be 1024 frames (23 ms)
// old when the run begins, and the run's first block may reach the worklet one or two of WebKit's
// 23 ms bursts later; a block that comes for frames already played is cut, its start unheard.
const PORT_START_MS = 60;

// The shared ring's control words (web/worklet.js reads and writes the same).
const C = { WRITE_GEN: 0, WRITE_END: 1, OPEN: 2, READ_GEN: 3, READ_FRAMES: 4, GAPS: 5, HOLD: 6, WANT: 7 };

const build = new URL(self.location.href).searchParams.get('build') || '';
const versioned = (file) => (build ? `${file}?build=${encodeURIComponent(build)}` : file);

let holding = false; // the page's pause holds the program and the worklet

const state = {
  mod: null,
  bytes: null, // the settings file handed over at the start
  rate: 48000,
  waker: null,
  wakeOnSound: false,
  // The sound as the page last said: its phase ('none', 'starting', 'running', 'idle', 'off')
  // and the worklet generation it started.
  phase: 'none',
  generation: 0,
  // Where the worklet's frames come from: the shared ring, or the port's reports.
  ctl: null,
  ring: null,
  writtenGen: -1,
  port: null,
  reported: { generation: -1, frames: 0 },
  lastFrames: -1,
  framesMovedAt: 0,
  wanted: false,
  sounding: false,
  // The screen: its framebuffer in the program's memory, what the page has been sent, whether
  // the page still draws the last rows sent.
  screen: null,
  sent: null,
  sentColours: new Uint32Array(16),
  drawing: false,
  changed: false,
  ended: false,
};

function post(m, transfer) {
  self.postMessage(m, transfer || []);
}

// ---- The host's calls (web/library_tonalvia.js) --------------------------------------------------
const bridge = {
  attach(pixels, colours, version) {
    // The first picture goes at the program's first wait (the host's service), not now: the
    // screen is still blank here.
    state.screen = { pixels, colours, version };
    return state.rate;
  },

  // 0: the host's own.
  leadMs() {
    return state.ctl ? 0 : PORT_LEAD_MS;
  },

  startMs() {
    return state.ctl ? 0 : PORT_START_MS;
  },

  sleep(ms, wakeOnSound, wakeUp) {
    let done = false;
    let timer = 0;
    // A wait for sound ends by its timer some 50 times a second: a timer that fired needs no
    // clearing.
    const wake = (fired) => {
      if (done) return;
      done = true;
      if (!fired) clearTimeout(timer);
      state.waker = null;
      wakeUp();
    };
    state.waker = wake;
    state.wakeOnSound = wakeOnSound;
    if (wakeOnSound && state.ctl && waitAsync) {
      // The worklet's call for more, or the wait's own end (one timer: the wait's).
      const r = Atomics.waitAsync(state.ctl, C.WANT, Atomics.load(state.ctl, C.WANT), Math.max(0, ms));
      if (r.async) r.value.then(() => wake(true));
      else Promise.resolve().then(() => wake(true));
      return;
    }
    // Shared frames wake nothing: a wait for sound looks again in time to keep the lead.
    if (wakeOnSound && state.ctl) ms = Math.min(ms, RING_LOOK_MS);
    timer = setTimeout(wake, Math.max(0, ms), true);
  },

  // What the worklet has played, as out[at ..]: running, held, generation, frames.
  report(wanted, out, at) {
    const now = performance.now();
    let frames = 0;
    let live = false;
    if (state.phase === 'running') {
      if (state.ctl) {
        if (Atomics.load(state.ctl, C.READ_GEN) === state.generation) {
          frames = Atomics.load(state.ctl, C.READ_FRAMES);
          live = true;
        }
      } else if (state.reported.generation === state.generation) {
        frames = state.reported.frames;
        live = true;
      }
    }
    if (live) {
      if (frames !== state.lastFrames) {
        state.lastFrames = frames;
        state.framesMovedAt = now;
      } else if (now - state.framesMovedAt > REPORT_TIMEOUT_MS && !holding) {
        // Stopped playing (a lost device, a context the system suspended): whatever the worklet
        // still holds must never play late, so the page starts a new generation.
        live = false;
        state.phase = 'none';
        post({ type: 'stalled', generation: state.generation });
      }
    }
    if (wanted !== state.wanted) {
      state.wanted = wanted;
      post({ type: 'wanted', on: wanted });
    }
    // A context suspended for silence is resumed by the page as soon as it hears that sound is
    // wanted: it is starting from now on, not from when the page's answer comes back, or the
    // queue's first tones would pass unheard (and the program's time run on) meanwhile.
    if (wanted && state.phase === 'idle') state.phase = 'starting';
    out[at] = live ? 1 : 0;
    out[at + 1] = state.phase === 'starting' && wanted ? 1 : 0;
    out[at + 2] = state.generation;
    out[at + 3] = frames;
  },

  feed(data, frames, start, generation, open) {
    const sounding = !!data;
    if (sounding !== state.sounding) {
      state.sounding = sounding;
      post({ type: 'sounding', on: sounding });
    }
    if (state.ctl) writeRing(data, frames, start, generation, open);
    else if (state.port) {
      // The samples are a view of the program's buffer: the port's block gets a copy to transfer.
      const samples = data ? data.slice() : null;
      const block = { type: 'block', generation, start, frames, open, samples };
      state.port.postMessage(block, samples ? [samples.buffer] : []);
    }
  },

  screenChanged() {
    state.changed = true;
    if (!state.drawing) sendFrame();
  },

  started() {
    post({ type: 'started' });
  },

  settings() {
    return state.bytes;
  },

  // Saving replaces the file whole; the page keeps it in its storage (and says so when it cannot).
  replaceSettings(bytes) {
    state.bytes = bytes;
    const copy = bytes.slice();
    post({ type: 'settings', bytes: copy }, [copy.buffer]);
    return 0;
  },

  // A finished test, as the results table's line: the page keeps it; nothing comes back.
  result(line) {
    post({ type: 'result', line });
  },

  ended(status) {
    state.ended = true;
    state.changed = true;
    sendFrame(true);
    post({ type: 'ended', status });
  },
};

// ---- Sound -----------------------------------------------------------------------------------------
function writeRing(data, frames, start, generation, open) {
  const ctl = state.ctl;
  const ring = state.ring;
  if (generation !== state.writtenGen) {
    // A new run of the worklet: nothing of the old one may count as written for it, and until
    // its first block is written what it plays is silence, not a gap (the worklet may read the
    // new generation before the block's end and its flag).
    Atomics.store(ctl, C.WRITE_END, 0);
    Atomics.store(ctl, C.OPEN, 1);
    Atomics.store(ctl, C.WRITE_GEN, generation);
    state.writtenGen = generation;
  }
  const n = ring.length;
  let at = start % n;
  let i = 0;
  while (i < frames) {
    const m = Math.min(frames - i, n - at);
    if (data) ring.set(data.subarray(i, i + m), at);
    else ring.fill(0, at, at + m);
    i += m;
    at = 0;
  }
  Atomics.store(ctl, C.OPEN, open ? 1 : 0);
  Atomics.store(ctl, C.WRITE_END, start + frames);
}

// The page's pause: the worklet's frames and the program's time stand still in one step, and go
// on in one step, so that neither runs on without the other.
function hold(on) {
  holding = on;
  if (state.ctl) Atomics.store(state.ctl, C.HOLD, on ? 1 : 0);
  if (state.port) state.port.postMessage({ type: 'hold', on });
  if (state.mod) state.mod._tonalvia_hold(on ? 1 : 0);
  state.framesMovedAt = performance.now();
  if (!on) wake();
}

function wake() {
  if (state.waker) Promise.resolve().then(state.waker);
}

// ---- Screen ----------------------------------------------------------------------------------------
// The rows that changed since the page was last sent some, as canvas pixels; one batch at a time,
// the next once the page has drawn it, so a hidden or busy page costs the program nothing.
function sendFrame(force) {
  const s = state.screen;
  if (!s || !state.mod || (!state.changed && !force)) return;
  state.changed = false;
  const heap = state.mod.HEAPU8;
  const px = heap.subarray(s.pixels, s.pixels + SCREEN_W * SCREEN_H);
  const colours = new Uint32Array(heap.buffer, s.colours, 16);
  let all = !state.sent;
  for (let i = 0; i < 16 && !all; i++) all = colours[i] !== state.sentColours[i];
  if (!state.sent) state.sent = new Uint8Array(SCREEN_W * SCREEN_H);
  let first = 0;
  let last = SCREEN_H - 1;
  if (!all) {
    // The program marks the screen changed at every write, most of which change no pixel (a
    // sweep writes its unchanged lines each tone): the comparison runs a word at a time, as a
    // byte at a time it was the greater part of what a sweep cost the worker.
    const words = s.pixels % 4 === 0;
    const a = words ? new Uint32Array(heap.buffer, s.pixels, (SCREEN_W * SCREEN_H) / 4) : px;
    const b = words ? new Uint32Array(state.sent.buffer) : state.sent;
    const w = words ? SCREEN_W / 4 : SCREEN_W;
    while (first < SCREEN_H && sameRow(a, b, first, w)) first++;
    if (first === SCREEN_H) return;
    while (last > first && sameRow(a, b, last, w)) last--;
  }
  const rows = last - first + 1;
  const rgba = new Uint32Array(rows * SCREEN_W);
  const from = first * SCREEN_W;
  for (let i = 0; i < rgba.length; i++) rgba[i] = colours[px[from + i] & 15];
  state.sent.set(px.subarray(from, from + rgba.length), from);
  state.sentColours.set(colours);
  state.drawing = true;
  post({ type: 'frame', y: first, rows, rgba }, [rgba.buffer]);
}

function sameRow(a, b, y, w) {
  const end = (y + 1) * w;
  for (let i = y * w; i < end; i++) if (a[i] !== b[i]) return false;
  return true;
}

// ---- Screenshot, recording's header ----------------------------------------------------------------
async function screenshot() {
  const mod = state.mod;
  const rowsAt = mod._tonalvia_png_scanlines();
  const rows = mod.HEAPU8.slice(rowsAt, rowsAt + mod._tonalvia_png_size());
  const stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
  const zlib = new Uint8Array(await new Response(stream).arrayBuffer());
  const at = mod._malloc(zlib.length);
  mod.HEAPU8.set(zlib, at);
  const fileAt = mod._tonalvia_png_file(at, zlib.length);
  const file = mod.HEAPU8.slice(fileAt, fileAt + mod._tonalvia_png_size());
  mod._free(at);
  return file;
}

function stamp() {
  return state.mod.UTF8ToString(state.mod._tonalvia_file_stamp());
}

function wavHeader(rate, channels, samples) {
  const at = state.mod._tonalvia_wav_header(rate, channels, samples);
  return state.mod.HEAPU8.slice(at, at + 58);
}

// ---- Keys ------------------------------------------------------------------------------------------
function cString(s) {
  const bytes = new TextEncoder().encode(s);
  const at = state.mod._malloc(bytes.length + 1);
  state.mod.HEAPU8.set(bytes, at);
  state.mod.HEAPU8[at + bytes.length] = 0;
  return at;
}

function keyDown(m) {
  const mod = state.mod;
  if (!mod || state.ended) return;
  const code = cString(m.code);
  const key = cString(m.key);
  try {
    // Straight into the export: ccall would take the sleeping program's pending wait for one of
    // this call's own.
    if (mod._tonalvia_key_down(code, key, m.mods, m.repeat ? 1 : 0) === 1) wake();
  } finally {
    mod._free(code);
    mod._free(key);
  }
}

// ---- The page's messages -----------------------------------------------------------------------------
async function start(m) {
  state.bytes = m.bytes;
  state.rate = m.rate;
  if (m.ring) {
    state.ctl = new Int32Array(m.ring, 0, 16);
    state.ring = new Float32Array(m.ring, 64);
  }
  self.importScripts(versioned('tonalvia-program.js'));
  const mod = await self.TonalviaModule({
    tonalvia: bridge,
    locateFile: (file) => versioned(file),
    // The program's messages (a refused file's report among them) are information, not faults
    // of the page.
    print: (t) => console.info(t),
    printErr: (t) => console.info(t),
  });
  state.mod = mod;
  post({
    type: 'loaded',
    facts: mod.UTF8ToString(mod._tonalvia_facts()),
    keys: mod.UTF8ToString(mod._tonalvia_key_table()),
    resultsHeader: mod.UTF8ToString(mod._tonalvia_results_header()),
  });
}

function usePort(port) {
  if (state.port) state.port.close();
  state.port = port;
  port.onmessage = (e) => {
    const r = e.data;
    if (r.type !== 'report') return;
    state.reported = r;
    if (state.wakeOnSound) wake();
  };
  if (holding) port.postMessage({ type: 'hold', on: true });
}

self.onmessage = (e) => {
  const m = e.data;
  switch (m.type) {
    case 'start':
      start(m).catch((err) => post({ type: 'failed', message: String((err && err.message) || err) }));
      break;
    case 'run':
      state.bytes = m.bytes;
      // Alive while it runs, for the page to tell a worker the browser stopped.
      setInterval(() => post({ type: 'alive' }), 1000);
      state.mod.callMain([]);
      // The page was paused before the program ran: it stands still from its first wait.
      if (holding) state.mod._tonalvia_hold(1);
      break;
    case 'port':
      usePort(m.port);
      break;
    case 'key':
      keyDown(m);
      break;
    case 'keyup':
      if (state.mod && !state.ended) state.mod._tonalvia_key_up();
      break;
    case 'hold':
      hold(m.on);
      break;
    case 'sound':
      // An 'idle' sent before the page heard that sound is wanted again: the page resumes.
      state.phase = m.phase === 'idle' && state.wanted ? 'starting' : m.phase;
      state.generation = m.generation;
      state.framesMovedAt = performance.now();
      state.lastFrames = -1;
      wake();
      break;
    case 'drawn':
      state.drawing = false;
      sendFrame();
      break;
    case 'screenshot':
      screenshot().then(
        (file) => post({ type: 'reply', id: m.id, file, name: stamp() }, [file.buffer]),
        (err) => post({ type: 'reply', id: m.id, error: String(err) })
      );
      break;
    case 'recording-known':
      post({ type: 'reply', id: m.id, known: m.generations.filter((g) => state.mod._tonalvia_recording_knows(g) === 1) });
      break;
    case 'recording-render': {
      const at = state.mod._tonalvia_recording_render(m.generation, m.from, m.frames);
      const samples = new Float32Array(state.mod.HEAPU8.buffer, at, m.frames).slice();
      post({ type: 'reply', id: m.id, samples }, [samples.buffer]);
      break;
    }
    case 'wav':
      post({ type: 'reply', id: m.id, header: wavHeader(m.rate, m.channels, m.samples), name: stamp() });
      break;
    default:
      break;
  }
};
