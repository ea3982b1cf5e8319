// The page's glue around the program (tonalvia-program.js, the C++ program compiled to
// WebAssembly): the canvas, the sound, the keys, the settings file in the browser's storage and
// the controls beside the screen. Everything the program shows or sounds comes from the program;
// this file only carries it to the browser.
'use strict';

(function () {
  const SCREEN_W = 640;
  const SCREEN_H = 480;
  const KEEP_SECONDS = 600; // the recording keeps the last 10 minutes
  const MAX_FILE_BYTES = 1 << 20; // no settings file comes near: anything larger is refused unread
  const STORAGE_KEY = 'tonalvia:Tonalvia.dat';
  const SETTINGS_NAME = 'Tonalvia.dat';
  // A worklet that has not reported for this long is not playing: the page's clock takes over.
  const REPORT_TIMEOUT_MS = 300;
  // After a key or click, sound that has not started by then is off.
  const SOUND_START_MS = 1500;
  // Silence for this long suspends the audio context until the next tone.
  const IDLE_SUSPEND_MS = 5000;

  const $ = (id) => document.getElementById(id);

  const api = {
    ready: false, // the program runs
    ended: false, // the program has ended (item 9 or a refusal)
    status: null, // its exit status once ended
    sound: 'waiting', // 'waiting' for a key or click, 'on', or 'off'
    gaps: 0, // frames the worklet had to play without a block (0 in a clean run)
    framesDrawn: 0,
    firstFrameAt: 0, // performance.now() of the first picture drawn
    recording: (kind) => recording(kind), // kind 'stereo': what reached the two output channels
    // The page's add-ons (web/ear.js, web/wake.js) reach the sound and the program through these.
    route: (ear) => route(ear), // 'both', 'left' or 'right'
    pause: () => pause(), // sound and the program's time stand still, and go on together
    resume: () => resume(),
    paused: false, // false, 'paused', or 'waiting' (shown again, going on once sound plays)
    onSound: null, // called for each block of sound handed to the worklet
    screenshot: () => screenshot(),
  };
  window.tonalvia = api;

  // ---- Notes beside the screen --------------------------------------------------------------
  function note(id, text) {
    const el = $(id);
    el.textContent = text || '';
    el.hidden = !text;
  }

  // ---- Storage -------------------------------------------------------------------------------
  // The file's bytes (code page 437) are kept as a string of one character per byte.
  function bytesToString(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return s;
  }
  function stringToBytes(s) {
    const b = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) b[i] = s.charCodeAt(i) & 0xff;
    return b;
  }

  const storage = {
    problem: null,
    read() {
      try {
        const s = window.localStorage.getItem(STORAGE_KEY);
        return s === null ? null : stringToBytes(s);
      } catch (e) {
        this.fail(e);
        return null;
      }
    },
    write(bytes) {
      try {
        window.localStorage.setItem(STORAGE_KEY, bytesToString(bytes));
        this.problem = null;
        note('storage-note', '');
        return true;
      } catch (e) {
        this.fail(e);
        return false;
      }
    },
    fail(e) {
      const full = e && (e.name === 'QuotaExceededError' || e.code === 22);
      this.problem = full ? 'full' : 'disabled';
      note(
        'storage-note',
        full
          ? 'Der Speicher des Browsers ist voll: Die Einstellungen werden nicht dauerhaft gespeichert.'
          : 'Der Browser erlaubt dieser Seite keinen Speicher (etwa im privaten Modus): ' +
              'Das Programm läuft mit der ausgelieferten Datei, Einstellungen gelten nur bis zum Neuladen.'
      );
    },
  };

  let delivered = null; // the delivered Tonalvia.dat
  // The file in force: the one start-up last accepted or the program last saved. A loaded file
  // becomes it only once start-up has accepted it, so a refused one changes nothing.
  let current = null;

  function storedOrDelivered() {
    return storage.read() || delivered;
  }

  // ---- Screen -----------------------------------------------------------------------------------
  const canvas = $('screen');
  const ctx2d = canvas.getContext('2d', { alpha: false });
  const image = ctx2d.createImageData(SCREEN_W, SCREEN_H);
  const image32 = new Uint32Array(image.data.buffer);

  function rescale() {
    const stage = $('stage');
    const dpr = window.devicePixelRatio || 1;
    const w = stage.clientWidth * dpr;
    const h = stage.clientHeight * dpr;
    // Whole factors of device pixels keep every pixel square and crisp. A window too small for
    // even one device pixel a screen pixel gets the screen shrunk to fit (still nearest
    // neighbour), rather than cut off at both sides with no way to scroll to it.
    const fit = Math.min(w / SCREEN_W, h / SCREEN_H);
    const factor = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = (SCREEN_W * factor) / dpr + 'px';
    canvas.style.height = (SCREEN_H * factor) / dpr + 'px';
  }
  window.addEventListener('resize', rescale);
  document.addEventListener('fullscreenchange', rescale);

  function toggleFullScreen() {
    // With the on-screen keys (web/phone.js) the whole page: the screen alone would leave no keys.
    const el = (window.tonalviaPhone && window.tonalviaPhone.fullScreenElement()) || $('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (el.requestFullscreen) el.requestFullscreen().catch(() => {});
  }

  // ---- Sound ------------------------------------------------------------------------------------
  const audio = {
    ctx: null,
    node: null,
    rate: 48000,
    available: true, // the browser has Web Audio
    generation: 0,
    live: false, // the worklet reports for the current generation
    frames: 0,
    lastReportAt: 0,
    gestured: false,
    // Sound asked for and on its way (the context starting or resuming): the tone queue waits for
    // it rather than running on the page's clock into sound nobody hears.
    starting: false,
    startTimer: 0,
    idle: false, // suspended because the program has been silent for a while
    quietSince: 0,
    recordings: new Map(),
    nextRecording: 1,
    ear: 'both',
    pausedByPage: false, // the page suspended the context for its pause
  };

  // The context's rate, known before the first key or click: the synthesiser runs at it from the
  // program's start. The context that plays is made at the first gesture with this same rate (the
  // device's own, so nothing is resampled); this one is closed at once, as a context that may not
  // play yet still costs a share of a core while it waits.
  function probeRate() {
    try {
      const probe = new AudioContext();
      audio.rate = probe.sampleRate;
      probe.close().catch(() => {});
    } catch (e) {
      audio.available = false;
      soundOff();
    }
  }

  async function setUpAudio() {
    try {
      audio.ctx = new AudioContext({ latencyHint: 'interactive', sampleRate: audio.rate });
      audio.ctx.onstatechange = () => {
        if (audio.ctx.state !== 'running' || !audio.node) return;
        // After the page's own pause the worklet goes on where it stood, blocks and all.
        if (audio.pausedByPage) soundBack();
        else restartSound();
      };
      await audio.ctx.audioWorklet.addModule('worklet.js');
      audio.node = new AudioWorkletNode(audio.ctx, 'tonalvia-output', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: { keepFrames: KEEP_SECONDS * audio.rate },
      });
      audio.node.port.onmessage = (e) => workletMessage(e.data);
      route(audio.ear);
      audio.node.connect(audio.ctx.destination);
    } catch (e) {
      audio.node = null;
      audio.available = false;
      soundOff();
      return;
    }
    if (audio.ctx.state === 'running') restartSound();
    else audio.ctx.resume().catch(() => {});
  }

  // A new generation: the worklet forgets every block it holds and counts from 0 again.
  function restartSound() {
    if (!audio.node) return;
    audio.generation++;
    audio.live = false;
    audio.node.port.postMessage({ type: 'reset', generation: audio.generation });
  }

  function workletMessage(m) {
    if (m.type === 'report') {
      if (m.generation !== audio.generation || audio.idle) return;
      audio.live = true;
      audio.starting = false;
      clearTimeout(audio.startTimer);
      audio.frames = m.frames;
      audio.lastReportAt = performance.now();
      api.gaps = m.gaps;
      if (api.sound !== 'on') {
        api.sound = 'on';
        showSoundState();
      }
      if (program) program.soundReport();
    } else if (m.type === 'recording') {
      const resolve = audio.recordings.get(m.id);
      audio.recordings.delete(m.id);
      if (resolve) resolve(m);
    }
  }

  // Starting or resuming the sound; where it has not started after a while, it is off.
  function startSound() {
    if (!audio.available || audio.starting) return;
    audio.starting = true;
    audio.idle = false;
    clearTimeout(audio.startTimer);
    audio.startTimer = setTimeout(() => {
      audio.starting = false;
      if (!audio.live) soundOff();
    }, SOUND_START_MS);
    if (!audio.ctx) setUpAudio();
    else audio.ctx.resume().catch(() => {});
  }

  // The host asks at every wake; wanted: tones are queued or still sounding.
  function report(wanted) {
    const now = performance.now();
    if (!api.paused && audio.live && now - audio.lastReportAt > REPORT_TIMEOUT_MS) {
      // Stopped playing (a lost device, a context the system suspended): whatever the worklet
      // still holds must never play late, so the next run starts a new generation.
      restartSound();
      soundOff();
    }
    if (wanted) {
      audio.quietSince = 0;
      if (audio.idle && audio.gestured) startSound();
    } else if (audio.live) {
      if (!audio.quietSince) audio.quietSince = now;
      else if (now - audio.quietSince > IDLE_SUSPEND_MS) {
        // Silent for a while: a running context costs a share of a core even when it plays
        // nothing. The next tone resumes it, and the tone queue waits for that.
        audio.idle = true;
        audio.live = false;
        audio.quietSince = 0;
        audio.ctx.suspend().catch(() => {});
      }
    }
    return { running: audio.live, held: audio.starting && wanted, generation: audio.generation, frames: audio.frames };
  }

  function gesture() {
    if (audio.gestured) return;
    audio.gestured = true;
    startSound();
  }

  function soundOff() {
    api.sound = 'off';
    showSoundState();
  }

  function showSoundState() {
    if (api.sound === 'on') note('sound-note', '');
    else if (api.sound === 'off')
      note(
        'sound-note',
        'Ton aus: Dieser Browser spielt hier keinen Ton ab. Das Programm läuft mit derselben ' +
          'Zeitfolge weiter, aber ohne Ton ist ein Hörtest nicht möglich.'
      );
    else note('sound-note', 'Der Ton startet mit der ersten Taste oder dem ersten Klick.');
  }

  function recording(kind) {
    const rate = audio.rate;
    const stereo = kind === 'stereo';
    if (!audio.node) return Promise.resolve(wavFile([], rate, stereo ? 2 : 1));
    return new Promise((resolve) => {
      const id = audio.nextRecording++;
      audio.recordings.set(id, (m) => resolve(wavFile(m.chunks, rate, m.channels)));
      audio.node.port.postMessage({ type: 'recording', id, stereo });
    });
  }

  // The replay tool's WAV layout: RIFF, a WAVE_FORMAT_IEEE_FLOAT format chunk with its empty
  // extension, the fact chunk, the data chunk; 32-bit float, mono or interleaved stereo.
  function wavFile(chunks, rate, channels = 1) {
    let samples = 0;
    for (const c of chunks) samples += typeof c === 'number' ? c : c.length;
    const header = new DataView(new ArrayBuffer(58));
    const text = (at, s) => {
      for (let i = 0; i < 4; i++) header.setUint8(at + i, s.charCodeAt(i));
    };
    text(0, 'RIFF');
    header.setUint32(4, 50 + samples * 4, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    header.setUint32(16, 18, true);
    header.setUint16(20, 3, true);
    header.setUint16(22, channels, true);
    header.setUint32(24, rate, true);
    header.setUint32(28, rate * 4 * channels, true);
    header.setUint16(32, 4 * channels, true);
    header.setUint16(34, 32, true);
    header.setUint16(36, 0, true);
    text(38, 'fact');
    header.setUint32(42, 4, true);
    header.setUint32(46, samples / channels, true);
    text(50, 'data');
    header.setUint32(54, samples * 4, true);
    const parts = [header.buffer];
    for (const c of chunks) parts.push(typeof c === 'number' ? new Float32Array(c) : c);
    return new Blob(parts, { type: 'audio/wav' });
  }

  // The side that sounds; the worklet routes its two channels by it.
  function route(ear) {
    audio.ear = ear;
    if (audio.node) audio.node.port.postMessage({ type: 'ear', ear });
  }

  // ---- Pause --------------------------------------------------------------------------------------
  // While the page is hidden (web/wake.js) the sound and the program's time stand still together:
  // the worklet holds its frame (the tone queue's clock) and the host its clock, in one task, and
  // the context is suspended. They go on together only once the worklet plays again, so that no
  // part of a tone passes unheard and no key counts that came while the program stood still.
  function pause() {
    if (api.paused === 'paused') return;
    const wasWaiting = api.paused === 'waiting';
    api.paused = 'paused';
    if (wasWaiting) return;
    if (audio.node) audio.node.port.postMessage({ type: 'hold', on: true });
    holdProgram(true);
    if (audio.live && audio.ctx.state === 'running') {
      audio.pausedByPage = true;
      audio.ctx.suspend().catch(() => {});
    }
  }

  function resume() {
    if (api.paused !== 'paused') return;
    if (audio.node) audio.node.port.postMessage({ type: 'hold', on: false });
    if (!audio.pausedByPage) return goOn();
    const running = audio.ctx.state === 'running'; // the suspension never took hold
    if (!running) api.paused = 'waiting';
    audio.ctx.resume().catch(() => {});
    if (running) goOn();
  }

  function soundBack() {
    if (api.paused === 'waiting') goOn();
  }

  function goOn() {
    api.paused = false;
    audio.pausedByPage = false;
    audio.lastReportAt = performance.now();
    holdProgram(false);
  }

  function holdProgram(on) {
    const inst = program;
    if (!inst || !inst.mod) return;
    inst.mod._tonalvia_hold(on ? 1 : 0);
    if (!on) inst.wake();
  }

  // ---- The program -------------------------------------------------------------------------------
  let program = null;

  // One instance of the program and its side of the host (library_tonalvia.js calls these).
  function Instance(bytes, loaded) {
    this.stopped = false;
    this.waker = null;
    this.wakeOnSound = false;
    this.mod = null;
    this.screen = null;
    this.drawnVersion = -1;
    this.framePending = false;
    this.accepted = !loaded;
    this.bytes = bytes;
    this.loaded = loaded;
  }

  // The program's framebuffer of colour indices, the colour of each index (canvas pixels, which
  // the host keeps up to date) and the screen's version, all in the program's memory.
  Instance.prototype.attach = function (pixels, colours, version) {
    this.screen = { pixels, colours, version };
    this.screenChanged();
    return audio.rate;
  };

  Instance.prototype.sleep = function (ms, wakeOnSound, wakeUp) {
    let done = false;
    let timer = 0;
    const wake = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      this.waker = null;
      if (!this.stopped) wakeUp();
    };
    this.waker = wake;
    this.wakeOnSound = wakeOnSound;
    if (ms <= 0) immediately(wake);
    else if (document.hidden && ticker) ticker.after(ms, wake);
    else timer = setTimeout(wake, ms);
  };

  Instance.prototype.wake = function () {
    // Never from inside the event handler itself: the program runs once the handler is done.
    if (this.waker) Promise.resolve().then(this.waker);
  };

  Instance.prototype.soundReport = function () {
    if (this.wakeOnSound) this.wake();
  };

  Instance.prototype.report = function (wanted) {
    return report(wanted);
  };

  Instance.prototype.feed = function (data, frames, start, generation, open) {
    if (!audio.node || generation !== audio.generation) return;
    const block = { type: 'block', generation, start, frames, open, samples: data };
    if (data && api.onSound) api.onSound();
    audio.node.port.postMessage(block, data ? [data.buffer] : []);
  };

  Instance.prototype.screenChanged = function () {
    if (this.framePending) return;
    this.framePending = true;
    requestAnimationFrame(() => {
      this.framePending = false;
      if (program === this) this.draw();
    });
  };

  Instance.prototype.draw = function () {
    const heap = this.mod.HEAPU8;
    const s = this.screen;
    const version = new Uint32Array(heap.buffer, s.version, 1)[0];
    if (version === this.drawnVersion) return;
    this.drawnVersion = version;
    const colours = new Uint32Array(heap.buffer, s.colours, 16);
    const px = heap.subarray(s.pixels, s.pixels + SCREEN_W * SCREEN_H);
    for (let i = 0; i < px.length; i++) image32[i] = colours[px[i] & 15];
    ctx2d.putImageData(image, 0, 0);
    if (!api.framesDrawn) api.firstFrameAt = performance.now();
    api.framesDrawn++;
  };

  Instance.prototype.settings = function () {
    return this.bytes;
  };

  // Saving (settings 9) replaces the file whole. Storage that is full or disabled is noted on the
  // page; the program goes on with the new settings until the page is closed.
  Instance.prototype.replaceSettings = function (bytes) {
    this.bytes = bytes;
    current = bytes;
    storage.write(bytes);
    return 0;
  };

  Instance.prototype.started = function () {
    if (this.accepted) return;
    this.accepted = true;
    // Start-up took the loaded file: from now on it is the stored one.
    if (this.loaded) {
      current = this.bytes;
      storage.write(this.bytes);
    }
  };

  Instance.prototype.ended = function (status) {
    if (program !== this) return;
    // Item 9 right after the start screen: start-up had accepted the file.
    if (status === 0) this.started();
    api.ended = true;
    api.status = status;
    api.ready = false;
    this.draw();
    $('ended').hidden = false;
    $('ended-text').textContent =
      status === 0
        ? 'Das Programm ist beendet.'
        : 'Das Programm ist mit einer Meldung beendet worden (siehe Bildschirm).';
  };

  // A hidden tab's timers fire once a second at most, after a while once a minute; a worker's
  // are not held back, so a wait in a hidden tab still ends on time.
  const ticker = (() => {
    try {
      const code = 'onmessage = (e) => setTimeout(() => postMessage(e.data), e.data.ms);';
      const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      const waiting = new Map();
      let next = 1;
      worker.onmessage = (e) => {
        const f = waiting.get(e.data.id);
        waiting.delete(e.data.id);
        if (f) f();
      };
      return {
        after(ms, f) {
          const id = next++;
          waiting.set(id, f);
          worker.postMessage({ id, ms });
        },
      };
    } catch (e) {
      return null;
    }
  })();
  // A wait begun on the page's timers moves to the worker's when the tab is hidden.
  document.addEventListener('visibilitychange', () => {
    if (program) program.wake();
  });

  function immediately(f) {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => f();
    channel.port2.postMessage(0);
  }

  function startProgram(bytes, loaded) {
    if (program) program.stopped = true;
    restartSound();
    api.ready = false;
    api.ended = false;
    api.status = null;
    $('ended').hidden = true;
    if (!loaded) current = bytes;
    const inst = new Instance(bytes, loaded);
    program = inst;
    return window
      .TonalviaModule({
        tonalvia: inst,
        print: (t) => console.log(t),
        printErr: (t) => console.warn(t),
      })
      .then((mod) => {
        if (program !== inst) return;
        inst.mod = mod;
        api.ready = true;
        mod.callMain([]);
      });
  }

  // ---- Keys ---------------------------------------------------------------------------------------
  function modifiers(e) {
    return (
      (e.ctrlKey ? 1 : 0) |
      (e.altKey ? 2 : 0) |
      (e.metaKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0)
    );
  }

  // Straight into the program's export: ccall would take the sleeping program's pending wait for
  // one of this call's own and hand back a promise.
  function keyDown(mod, e) {
    const code = cString(mod, e.code);
    const key = cString(mod, e.key);
    try {
      return mod._tonalvia_key_down(code, key, modifiers(e), e.repeat ? 1 : 0);
    } finally {
      mod._free(code);
      mod._free(key);
    }
  }
  function cString(mod, s) {
    const bytes = new TextEncoder().encode(s);
    const at = mod._malloc(bytes.length + 1);
    mod.HEAPU8.set(bytes, at);
    mod.HEAPU8[at + bytes.length] = 0;
    return at;
  }

  window.addEventListener('keydown', (e) => {
    gesture();
    if (api.paused) return; // the program stands still: no key reaches it
    if (e.key === 'F11' && !(e.ctrlKey || e.altKey || e.metaKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    const inst = program;
    if (!inst || !inst.mod || api.ended) return;
    const action = keyDown(inst.mod, e);
    if (action === 1) {
      e.preventDefault();
      inst.wake();
    }
  });
  window.addEventListener('keyup', () => {
    const inst = program;
    if (inst && inst.mod && !api.ended) inst.mod._tonalvia_key_up();
  });
  window.addEventListener('pointerdown', gesture, true);
  // A touch grants sound only when it ends: a context made at its start may start only then.
  window.addEventListener('pointerup', () => {
    if (audio.ctx && audio.starting && audio.ctx.state !== 'running') audio.ctx.resume().catch(() => {});
  }, true);

  // ---- Controls -----------------------------------------------------------------------------------
  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function stamp() {
    const d = new Date();
    const p = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}-${p(d.getHours())}${p(d.getMinutes())}${p(d.getSeconds())}`;
  }

  // The screen as the window's F12 saves it: the program lays out the PNG, the browser's own
  // deflate compresses its image data.
  async function screenshot() {
    const inst = program;
    if (!inst || !inst.mod) throw new Error('Das Programm läuft nicht.');
    const mod = inst.mod;
    const rowsAt = mod._tonalvia_png_scanlines();
    const rows = mod.HEAPU8.slice(rowsAt, rowsAt + mod._tonalvia_png_size());
    const stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
    const zlib = new Uint8Array(await new Response(stream).arrayBuffer());
    const at = mod._malloc(zlib.length);
    mod.HEAPU8.set(zlib, at);
    const fileAt = mod._tonalvia_png_file(at, zlib.length);
    const file = mod.HEAPU8.slice(fileAt, fileAt + mod._tonalvia_png_size());
    mod._free(at);
    return new Blob([file], { type: 'image/png' });
  }

  function wire() {
    $('fullscreen').addEventListener('click', toggleFullScreen);
    $('shot').addEventListener('click', () =>
      screenshot().then((b) => download(b, `tonalvia-${stamp()}.png`))
    );
    $('record').addEventListener('click', () =>
      recording().then((b) => download(b, `tonalvia-${stamp()}.wav`))
    );
    $('download').addEventListener('click', () =>
      download(new Blob([current || storedOrDelivered()], { type: 'application/octet-stream' }), SETTINGS_NAME)
    );
    $('reset').addEventListener('click', () => {
      // As on the first visit: the delivered file is the stored one again.
      storage.write(delivered);
      startProgram(delivered, false);
    });
    $('restart').addEventListener('click', () => startProgram(current || storedOrDelivered(), false));
    $('load').addEventListener('change', (e) => {
      const file = e.target.files && e.target.files[0];
      e.target.value = '';
      if (!file) return;
      loadFile(file);
    });
    for (const b of document.querySelectorAll('button')) {
      // A clicked control must not keep the focus: ENTER and the space bar belong to the program.
      b.addEventListener('click', () => b.blur());
    }
  }

  function loadFile(file) {
    if (file.size > MAX_FILE_BYTES) {
      note(
        'file-note',
        `„${file.name}“ ist mit ${file.size} Bytes zu groß für eine Einstellungsdatei ` +
          '(höchstens 1 MiB). Die gespeicherte Datei bleibt, wie sie ist.'
      );
      return Promise.resolve(false);
    }
    return file.arrayBuffer().then((buf) => {
      note('file-note', `„${file.name}“ geladen: Das Programm startet neu damit.`);
      return startProgram(new Uint8Array(buf), true).then(() => true);
    });
  }
  api.load = (bytes, name) => loadFile(new File([bytes], name || SETTINGS_NAME));

  async function main() {
    wire();
    rescale();
    showSoundState();
    const response = await fetch(SETTINGS_NAME, { cache: 'no-cache' });
    delivered = new Uint8Array(await response.arrayBuffer());
    let bytes = storage.read();
    if (!bytes) {
      bytes = delivered;
      // First visit: the delivered file becomes the stored one.
      if (!storage.problem) storage.write(delivered);
    }
    probeRate();
    await startProgram(bytes, false);
  }

  main().catch((e) => {
    console.error(e);
    note('file-note', 'Das Programm konnte nicht geladen werden: ' + e.message);
  });
})();
