// The page's side of the program: its worker (web/bridge.js, where the C++ program runs), what the
// worker sends (the screen's rows, the settings file to keep, the program's end, what the sound
// needs) and what the page asks of it (keys, the pause, a screenshot, a recording's header). A
// restart is a new worker: nothing of the program before it lives on.
import { api } from './face.js';
import { $, note, noteWithGuide, visitorError } from './notes.js';
import { versioned } from './build.js';
import { storage } from './storage.js';
import * as sound from './sound.js';
import { showRows, flushRows } from './screen.js';
import { keepResult, setResultsHeader } from './results.js';

// A worker that has not said it is alive for this long (while the page is in view) was stopped.
const ALIVE_TIMEOUT_MS = 5000;

// The program's facts, from the program itself once its worker has loaded (tonalvia_facts and
// tonalvia_key_table in the C++ side).
export const facts = {
  known: false,
  settingsName: '',
  readLimit: 0, // bytes of a file the program reads; the rest is never looked at
  repeatDelayMs: 0,
  repeatsPer10s: 0,
  // "modifiers\tkey" (and "\tcode" for "Unidentified") -> 1 the program's key, 2 F11.
  keys: new Map(),
};
const whenFactsKnown = [];
export function withFacts(f) {
  if (facts.known) f(facts);
  else whenFactsKnown.push(f);
}

function learnFacts(m) {
  const [name, limit, delay, repeats] = m.facts.split('\n');
  facts.settingsName = name;
  facts.readLimit = Number(limit);
  facts.repeatDelayMs = Number(delay);
  facts.repeatsPer10s = Number(repeats);
  for (const line of m.keys.split('\n')) {
    if (!line) continue;
    const parts = line.split('\t');
    facts.keys.set(parts.slice(0, -1).join('\t'), Number(parts[parts.length - 1]));
  }
  facts.known = true;
  setResultsHeader(m.resultsHeader);
  storage.use(name);
  for (const f of whenFactsKnown.splice(0)) f(facts);
}

let delivered = null; // the delivered settings file
// The file in force: the one start-up last accepted or the program last saved. A loaded file
// becomes it only once start-up has accepted it, so a refused one changes nothing.
let inForce = null;
export const settingsInForce = () => inForce || storage.read() || delivered;
export const deliveredSettings = () => delivered;

let program = null;

// Starts the program on bytes (null: the stored file, or the delivered one on a first visit);
// loaded: bytes come from "Laden …" (named name) and become the stored file once start-up
// accepts them. Any other start makes the file note of a load before it untrue: it goes.
export function startProgram(bytes, loaded, name) {
  if (program) program.stop();
  api.ready = false;
  api.ended = false;
  api.status = null;
  $('ended').hidden = true;
  if (!loaded) note('file-note', '');
  $('farewell').hidden = true;
  document.body.classList.remove('quit');
  if (bytes && !loaded) inForce = bytes;
  const inst = new Instance(bytes, loaded, name);
  program = inst;
  return inst.started;
}

class Instance {
  constructor(bytes, loaded, name) {
    this.bytes = bytes;
    this.loaded = loaded;
    this.name = name || '';
    this.accepted = !loaded;
    this.stopped = false;
    this.running = false;
    this.requests = new Map();
    this.nextRequest = 1;
    this.aliveAt = performance.now();
    this.started = new Promise((resolve, reject) => {
      this.resolve = resolve;
      this.reject = reject;
    });
    try {
      this.worker = new Worker(versioned('bridge.js'));
    } catch (e) {
      this.fail(e.message);
      return;
    }
    this.worker.onmessage = (e) => this.message(e.data);
    this.worker.onerror = (e) => {
      e.preventDefault();
      if (this.running) this.lost();
      else this.fail(e.message || 'Das Programm im Hintergrund startet nicht.');
    };
    this.send({ type: 'start', rate: sound.audio.rate, ring: sound.audio.ring });
    sound.restartSound();
    sound.connectWorker(this);
    sound.holdNewWorker();
    this.watch = setInterval(() => this.check(), 1000);
  }

  send(m, transfer) {
    if (!this.stopped) this.worker.postMessage(m, transfer || []);
  }

  stop() {
    this.stopped = true;
    clearInterval(this.watch);
    if (this.worker) this.worker.terminate();
    for (const r of this.requests.values()) r.reject(visitorError('Das Programm läuft nicht.'));
  }

  request(type, params) {
    return this.started.then(
      () =>
        new Promise((resolve, reject) => {
          if (this.stopped) return reject(visitorError('Das Programm läuft nicht.'));
          const id = this.nextRequest++;
          this.requests.set(id, { resolve, reject });
          this.send({ type, id, ...params });
        })
    );
  }

  async message(m) {
    if (this.stopped) return;
    switch (m.type) {
      case 'loaded':
        await this.run(m);
        break;
      case 'alive':
        this.aliveAt = performance.now();
        break;
      case 'frame':
        showRows(m, () => this.send({ type: 'drawn' }));
        break;
      case 'wanted':
        sound.wanted(m.on);
        break;
      case 'sounding':
        if (api.onSound) api.onSound(m.on);
        break;
      case 'stalled':
        sound.stalled(m.generation);
        break;
      case 'started':
        this.accept();
        break;
      case 'settings':
        // Saving (settings 9) replaces the file whole. Storage that is full or disabled is noted
        // on the page; the program goes on with the new settings until the page is closed.
        this.bytes = m.bytes;
        inForce = m.bytes;
        storage.write(m.bytes);
        break;
      case 'result':
        // A finished test: kept beside the settings file; the program never waits for it.
        keepResult(m.line);
        break;
      case 'ended':
        this.ended(m.status);
        break;
      case 'reply': {
        const r = this.requests.get(m.id);
        this.requests.delete(m.id);
        if (r) (m.error ? r.reject(new Error(m.error)) : r.resolve(m));
        break;
      }
      case 'failed':
        this.fail(m.message);
        break;
      default:
        break;
    }
  }

  async run(m) {
    const first = !facts.known;
    learnFacts(m);
    if (!delivered) {
      // A failed download (an error page, no connection) keeps nothing: the next visit, or the
      // next start, asks again.
      try {
        const response = await fetch(versioned(facts.settingsName), { cache: 'no-cache' });
        if (!response.ok) throw new Error(`${facts.settingsName}: HTTP ${response.status}`);
        delivered = new Uint8Array(await response.arrayBuffer());
      } catch (e) {
        this.fail(
          String((e && e.message) || e),
          `Die Einstellungsdatei ${facts.settingsName} konnte nicht heruntergeladen werden (keine ` +
            'Verbindung, oder der Server gab sie nicht her). Es wurde nichts gespeichert; die Seite ' +
            'versucht es beim nächsten Besuch erneut. Bitte später neu laden.'
        );
        return;
      }
    }
    if (this.stopped) return;
    let bytes = this.bytes;
    if (!bytes) {
      bytes = storage.read();
      if (!bytes) {
        bytes = delivered;
        // First visit: the delivered file becomes the stored one.
        if (first && !storage.problem) storage.write(delivered);
      }
      this.bytes = bytes;
      inForce = bytes;
    }
    this.send({ type: 'run', bytes });
    this.running = true;
    api.ready = true;
    this.resolve();
  }

  accept() {
    if (this.accepted) return;
    this.accepted = true;
    // Start-up took the loaded file: from now on it is the stored one.
    if (this.loaded) {
      inForce = this.bytes;
      storage.write(this.bytes);
    }
  }

  ended(status) {
    // Item 9 right after the start screen: start-up had accepted the file.
    if (status === 0) this.accept();
    else if (this.loaded && !this.accepted)
      noteWithGuide(
        'file-note',
        `„${this.name}“ wurde nicht übernommen: Das Programm hat die Datei abgelehnt (siehe ` +
          'Bildschirm). Es gilt weiter die bisherige Einstellungsdatei.'
      );
    flushRows();
    api.ended = true;
    api.status = status;
    api.ready = false;
    clearInterval(this.watch);
    if (status === 0) {
      // Item 9: the page takes the screen's place. A refusal or failure report stays on the
      // screen: it is the message.
      document.body.classList.add('quit');
      $('farewell').hidden = false;
      $('again').focus();
    } else showEnd('Das Programm ist mit einer Meldung beendet worden (siehe Bildschirm).', true);
  }

  // Loading failed (the worker, the program's script or its WebAssembly, the settings file):
  // nothing runs. The browser's or emscripten's words go to the console, the visitor reads what
  // happened and what to do.
  fail(message, said) {
    if (this.stopped) return;
    this.stop();
    api.ready = false;
    console.info('Tonalvia: the program does not load:', message);
    const text =
      said ||
      'Das Programm konnte nicht geladen werden (keine Verbindung, oder der Server gab einen Teil ' +
        'der Seite nicht her). Bitte die Verbindung prüfen und die Seite neu laden.';
    note('file-note', text);
    this.reject(visitorError(text, true));
  }

  // The browser stopped the worker (it ran out of memory, or was ended from outside).
  lost() {
    if (this.stopped || api.ended) return;
    this.stop();
    api.ready = false;
    api.ended = true;
    api.status = null;
    showEnd('Der Browser hat das Programm angehalten. Mit „Neu starten“ beginnt es von vorn.');
  }

  check() {
    if (document.visibilityState !== 'visible' || api.paused || !this.running) return;
    if (performance.now() - this.aliveAt > ALIVE_TIMEOUT_MS) this.lost();
  }
}

// guide: a refusal, with the guide's messages linked.
function showEnd(text, guide) {
  $('ended').hidden = false;
  if (guide) noteWithGuide('ended-text', text);
  else note('ended-text', text);
}

function current() {
  return program && !program.stopped ? program : null;
}

export function sendKey(m) {
  const p = current();
  if (!p || !p.running || api.ended) return;
  if (m.type === 'key') p.touched = true;
  p.send(m);
}

// Whether a restart would cut something off: the program runs and has taken a key since its
// start, so a hearing test or a dialog with unsaved entries may be under way. (The program tells
// its host nothing of its sections; before the first key it shows only its start and its menu.)
export function programBusy() {
  const p = current();
  return !!(p && p.running && !api.ended && p.touched);
}

// The screen as the window's F12 saves it, and its name.
export function screenshot() {
  const p = current();
  if (!p) return Promise.reject(visitorError('Das Programm läuft nicht.'));
  return p.request('screenshot').then((r) => ({ blob: new Blob([r.file], { type: 'image/png' }), name: r.name }));
}

// A WAV header from the program, and the name a recording saved now gets.
export function wavHeader(rate, channels, samples) {
  const p = current();
  if (!p) return Promise.reject(visitorError('Das Programm läuft nicht.'));
  return p.request('wav', { rate, channels, samples });
}

// The recording's signal, rendered again by the program's worker from what its synthesiser took
// in: which worklet generations it played, and a stretch of one's frames.
export function recordingKnown(generations) {
  const p = current();
  if (!p) return Promise.reject(visitorError('Das Programm läuft nicht.'));
  return p.request('recording-known', { generations }).then((r) => r.known);
}

export function recordingRender(generation, from, frames) {
  const p = current();
  if (!p) return Promise.reject(visitorError('Das Programm läuft nicht.'));
  return p.request('recording-render', { generation, from, frames }).then((r) => r.samples);
}
