// The sound: the audio context, its worklet (web/worklet.js) and what the page decides about
// them (starting at the first key or click, suspending after a silence, the pause, the ear, the
// recording). The samples themselves never pass through here: the program's worker hands them to
// the worklet over shared memory or a port of their own (web/bridge.js); the page only tells the
// worker which run of the worklet plays ('sound' messages) and hears back what is wanted.
import { api } from './face.js';
import { note } from './notes.js';
import { versioned } from './build.js';

const KEEP_SECONDS = 600; // the recording keeps the last 10 minutes
// After a key or click, sound that has not started by then is off.
const SOUND_START_MS = 1500;
// Silence for this long suspends the audio context until the next tone.
const IDLE_SUSPEND_MS = 5000;
// The shared ring: 64 bytes of control words, then this many frames (1.4 s at 48 kHz), far more
// than the worker ever renders ahead.
const RING_FRAMES = 1 << 16;
const LATENCY_S = 0.02;

export const audio = {
  ctx: null,
  node: null,
  rate: 48000,
  available: true, // the browser has Web Audio
  generation: 0,
  live: false, // the worklet reports for the current generation
  gestured: false,
  // Sound asked for and on its way (the context starting or resuming): the tone queue and the
  // program's time wait for it rather than running into sound nobody hears.
  starting: false,
  startTimer: 0,
  idle: false, // suspended because the program has been silent for a while
  // The generation began while the context was not running: nothing of it has played, so the
  // context's start needs no other.
  fresh: false,
  idleTimer: 0,
  wanted: false,
  recordings: new Map(),
  nextRecording: 1,
  ear: 'both',
  pausedByPage: false, // the page suspended the context for its pause
  // Shared with the worker and the worklet where the page is cross-origin isolated.
  ring: null,
};

// A context that refuses to start or resume leaves the sound off, and the sound note says so; one
// that refuses to stop or close costs a share of a core and nothing the visitor could change:
// the console says that.
function notStarted(e) {
  console.info('Tonalvia: the sound does not start:', e);
  soundOff();
}
function notStopped(e) {
  console.info('Tonalvia: the sound does not stop:', e);
}

// The program's worker, as web/program.js connects it: send(message, transfer).
let worker = null;
export function connectWorker(w) {
  worker = w;
  if (w) giveWorkerItsPath();
  tellPhase();
}

function send(m, transfer) {
  if (worker) worker.send(m, transfer);
}

let phase = 'none';
function tellPhase(p) {
  if (p) phase = p;
  send({ type: 'sound', phase, generation: audio.generation });
}

export function soundPath() {
  return { ring: audio.ring };
}

// Without shared memory, the worker and the worklet get a port of their own for each worker.
function giveWorkerItsPath() {
  if (audio.ring || !audio.node) return;
  const channel = new MessageChannel();
  audio.node.port.postMessage({ type: 'port', port: channel.port1 }, [channel.port1]);
  send({ type: 'port', port: channel.port2 }, [channel.port2]);
}

// The context's rate, known before the first key or click: the synthesiser runs at it from the
// program's start. The context that plays is made at the first gesture with this same rate (the
// device's own, so nothing is resampled); this one is closed at once, as a context that may not
// play yet still costs a share of a core while it waits.
export function probeRate() {
  if (window.crossOriginIsolated && typeof SharedArrayBuffer === 'function') {
    audio.ring = new SharedArrayBuffer(64 + 4 * RING_FRAMES);
    api.isolated = true;
  }
  // Browsers give a page that is not a secure context (plain HTTP from another machine) no
  // audio worklet: no gesture can start the sound, and the note says so at once.
  if (!window.isSecureContext) {
    audio.available = false;
    soundOff();
    return audio.rate;
  }
  try {
    const probe = new AudioContext();
    audio.rate = probe.sampleRate;
    probe.close().catch(notStopped);
  } catch (e) {
    audio.available = false;
    soundOff();
  }
  return audio.rate;
}

// Safari's audio session: 'playback' so that the ring/silent switch does not mute the test; an
// interruption (a call, another app) is a pause until a tap brings the sound back.
const session = navigator.audioSession;
function watchSession() {
  if (!session) return;
  try {
    session.type = 'playback';
  } catch (e) {
    // a session that refuses the type plays as it would anyway
  }
  const changed = () => {
    if (session.state === 'interrupted') interrupted();
    else soundBackAfterInterruption();
  };
  if (typeof session.addEventListener === 'function') session.addEventListener('statechange', changed);
  else session.onstatechange = changed;
}

async function setUpAudio() {
  try {
    watchSession();
    // 20 ms buffers: the browser's audio thread wakes for a fifth as many as with 'interactive'
    // (in Chromium 4.0 % of a core for a running context against 6.2 %), and a buffer's burst of
    // frames stays well inside the 64 ms the synthesiser renders ahead ('playback', 3.1 %, took
    // bursts that outran it). The tones come out some 30 ms later, the same for every tone.
    audio.ctx = new AudioContext({ latencyHint: LATENCY_S, sampleRate: audio.rate });
    audio.ctx.onstatechange = contextChanged;
    await audio.ctx.audioWorklet.addModule(versioned('worklet.js'));
    audio.node = new AudioWorkletNode(audio.ctx, 'tonalvia-output', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { keepFrames: KEEP_SECONDS * audio.rate, ring: audio.ring },
    });
    audio.node.port.onmessage = (e) => workletMessage(e.data);
    route(audio.ear);
    audio.node.connect(audio.ctx.destination);
    giveWorkerItsPath();
  } catch (e) {
    audio.node = null;
    audio.available = false;
    soundOff();
    return;
  }
  restartSound();
  if (audio.ctx.state !== 'running') audio.ctx.resume().catch(notStarted);
}

function contextChanged() {
  const state = audio.ctx.state;
  if (state === 'interrupted') return interrupted();
  if (state !== 'running' || !audio.node) return;
  // After a pause the worklet goes on where it stood, blocks and all. A context that starts or
  // resumes for a generation begun before it (the first start, sound wanted after a silence)
  // plays that one: another one now would drop what the worker may already have handed over for
  // it, as the worklet's first report can reach the page before this event.
  if (audio.pausedByPage) soundBack();
  else if (audio.fresh) audio.fresh = false;
  else restartSound();
}

// A new generation: the worklet forgets every block it holds and counts from 0 again.
export function restartSound() {
  if (!audio.node) return;
  audio.generation++;
  audio.live = false;
  audio.fresh = audio.ctx.state !== 'running';
  audio.node.port.postMessage({ type: 'reset', generation: audio.generation });
  beginStarting();
}

function beginStarting() {
  audio.starting = true;
  clearTimeout(audio.startTimer);
  audio.startTimer = setTimeout(() => {
    audio.starting = false;
    if (!audio.live) {
      tellPhase('off');
      soundOff();
    }
  }, SOUND_START_MS);
  tellPhase('starting');
}

function workletMessage(m) {
  if (m.type === 'status') {
    if (m.generation !== audio.generation || audio.idle) return;
    api.gaps = m.gaps;
    if (!audio.live) {
      audio.live = true;
      audio.starting = false;
      clearTimeout(audio.startTimer);
      tellPhase('running');
      // Sound started by a gesture with nothing to play yet is a silence like any other.
      if (!audio.wanted) wanted(false);
    }
    if (api.sound !== 'on') {
      api.sound = 'on';
      showSoundState();
    }
  } else if (m.type === 'played' || m.type === 'stereo') {
    const resolve = audio.recordings.get(m.id);
    audio.recordings.delete(m.id);
    if (resolve) resolve(m);
  }
}

// Starting or resuming the sound; where it has not started after a while, it is off.
function startSound() {
  if (!audio.available || audio.starting) return;
  audio.idle = false;
  if (!audio.ctx) {
    beginStarting();
    setUpAudio();
    return;
  }
  // The new generation first: the worklet counts it from its first frame after the resume.
  if (audio.node) restartSound();
  else beginStarting();
  audio.ctx.resume().catch(notStarted);
}

// The worker's word: tones are queued or still sounding (true), or all is silent (false).
export function wanted(on) {
  audio.wanted = on;
  clearTimeout(audio.idleTimer);
  if (on) {
    if (audio.idle && audio.gestured) startSound();
  } else {
    // Silent for a while: a running context costs a share of a core even when it plays nothing.
    // The next tone resumes it, and the tone queue waits for that.
    audio.idleTimer = setTimeout(() => {
      if (audio.wanted || !audio.live || api.paused) return;
      audio.idle = true;
      audio.live = false;
      tellPhase('idle');
      audio.ctx.suspend().catch(notStopped);
    }, IDLE_SUSPEND_MS);
  }
}

// The worker's word that the worklet's frames stopped moving.
export function stalled(generation) {
  if (generation !== audio.generation || api.paused) return;
  restartSound();
}

export function gesture() {
  if (!audio.gestured) {
    audio.gestured = true;
    startSound();
    return;
  }
  // An interrupted context comes back with a tap.
  if (audio.ctx && audio.ctx.state !== 'running' && (api.paused === 'waiting' || audio.starting))
    audio.ctx.resume().catch(notStarted);
  soundBackAfterInterruption();
}

// A session no longer interrupted, with its context running and the page in view: the sound plays.
function soundBackAfterInterruption() {
  if (api.paused !== 'waiting' || !audio.ctx || audio.ctx.state !== 'running') return;
  if (session && session.state === 'interrupted') return;
  if (document.visibilityState !== 'visible') return;
  goOn();
}

// A touch grants sound only when it ends: a context made at its start may start only then.
window.addEventListener(
  'pointerup',
  () => {
    if (audio.ctx && (audio.starting || api.paused === 'waiting') && audio.ctx.state !== 'running')
      audio.ctx.resume().catch(notStarted);
  },
  true
);

function soundOff() {
  api.sound = 'off';
  showSoundState();
}

export function showSoundState() {
  if (api.sound === 'on') note('sound-note', '');
  else if (api.sound === 'off' && !window.isSecureContext)
    note(
      'sound-note',
      'Ton aus: Die Seite ist über eine einfache http://-Adresse geöffnet, und so geben Browser ' +
        'keinen Ton (nur über https:// oder localhost). Bitte die Seite über eine https://-Adresse ' +
        'öffnen oder auf dem Rechner, der sie anbietet, über http://localhost. Das Programm läuft ' +
        'ohne Ton weiter; ein Hörtest ist so nicht möglich.'
    );
  else if (api.sound === 'off')
    note(
      'sound-note',
      'Ton aus: Dieser Browser spielt hier keinen Ton ab. Das Programm läuft mit derselben ' +
        'Zeitfolge weiter, aber ohne Ton ist ein Hörtest nicht möglich.'
    );
  else note('sound-note', 'Der Ton startet mit der ersten Taste oder dem ersten Klick.');
}

// What the worklet played, as a WAV file; its header from the program's WAV writer. The worklet
// says which frames it played and which of them were gaps; the program's worker renders their
// signal again (web/bridge.js), a second at a time, and the worklet gives the stereo form of each
// second. The seconds go into the file one by one: no array ever holds the whole recording.
const RECORDING_CHUNK_S = 1;

function askWorklet(m, transfer) {
  return new Promise((resolve) => {
    const id = audio.nextRecording++;
    audio.recordings.set(id, resolve);
    audio.node.port.postMessage({ ...m, id }, transfer || []);
  });
}

// render(generation, from, frames) gives the signal of a generation's frames; known(generations)
// those of them the program played.
export async function recording(kind, header, { known, render }) {
  const stereo = kind === 'stereo';
  const channels = stereo ? 2 : 1;
  const rate = audio.rate;
  const played = audio.node ? await askWorklet({ type: 'played' }) : { runs: [], dropped: 0 };
  // Each run with the absolute recorded frame it begins at (what the channels carried is kept by it).
  let at = played.dropped;
  const runs = [];
  for (const r of played.runs) {
    runs.push({ ...r, at });
    at += r.to - r.from;
  }
  // Frames of an earlier program, whose worker went with it, are not in the recording.
  const ours = new Set(await known([...new Set(runs.map((r) => r.generation))]));
  let frames = 0;
  for (const r of runs) if (ours.has(r.generation)) frames += r.to - r.from;
  let file = new Blob([await header(rate, channels, frames * channels)], { type: 'audio/wav' });
  const chunk = Math.max(1, Math.round(RECORDING_CHUNK_S * rate));
  for (const r of runs) {
    if (!ours.has(r.generation)) continue;
    for (let f = r.from; f < r.to; f += chunk) {
      const n = Math.min(chunk, r.to - f);
      const signal = await render(r.generation, f, n);
      // A gap stays a gap: it played as silence.
      for (let g = 0; g < r.gaps.length; g += 2) {
        const a = Math.max(r.gaps[g], f);
        const b = Math.min(r.gaps[g + 1], f + n);
        if (a < b) signal.fill(0, a - f, b - f);
      }
      const part = stereo
        ? (await askWorklet({ type: 'stereo', at: r.at + (f - r.from), samples: signal }, [signal.buffer])).samples
        : signal;
      file = new Blob([file, part], { type: 'audio/wav' });
    }
  }
  return file;
}

// The side that sounds; the worklet routes its two channels by it.
export function route(ear) {
  audio.ear = ear;
  api.ear = ear;
  if (audio.node) audio.node.port.postMessage({ type: 'ear', ear });
}

// ---- Pause ------------------------------------------------------------------------------------------
// While the page is hidden (web/wake.js) or its sound interrupted, the sound and the program's
// time stand still together: the worker holds the worklet's frames (the tone queue's clock) and
// the program's clock in one step, and the context is suspended. They go on together, in one
// step of the worker, only once the context plays again, so that no part of a tone passes
// unheard and no key counts that came while the program stood still.
const pauseListeners = [];
export function onPauseChange(f) {
  pauseListeners.push(f);
}
function pauseChanged() {
  for (const f of pauseListeners) f(api.paused);
}

function holdProgram(on) {
  send({ type: 'hold', on });
}

export function pause() {
  if (api.paused === 'paused') return;
  const wasWaiting = api.paused === 'waiting';
  api.paused = 'paused';
  pauseChanged();
  if (wasWaiting) return;
  holdProgram(true);
  if (audio.live && audio.ctx.state === 'running') {
    audio.pausedByPage = true;
    audio.ctx.suspend().catch(notStopped);
  }
}

export function resume() {
  if (api.paused !== 'paused') return;
  if (!audio.pausedByPage) return goOn();
  const running = audio.ctx.state === 'running'; // the suspension never took hold
  if (!running) {
    api.paused = 'waiting';
    pauseChanged();
  }
  audio.ctx.resume().catch(notStarted);
  if (running) goOn();
}

// The system took the sound away (a call, another app): as a pause that a tap ends.
function interrupted() {
  if (api.paused) return;
  api.paused = 'waiting';
  pauseChanged();
  holdProgram(true);
  audio.pausedByPage = true;
}

function soundBack() {
  if (api.paused === 'waiting') goOn();
}

function goOn() {
  api.paused = false;
  audio.pausedByPage = false;
  holdProgram(false);
  pauseChanged();
}

// A new program's worker starts with the page as it is: paused or not.
export function holdNewWorker() {
  if (api.paused) holdProgram(true);
}
