// The page while a test sounds and while it is hidden. While sound plays the screen is kept on (the
// Screen Wake Lock, where the browser grants it; where not, nothing else changes), so a phone does
// not lock in the middle of a pass. When the page is hidden (the phone locks, another app comes to
// the front) sound and the program's time stand still together (tonalvia.pause) and go on
// together when it is shown again.
import { api } from './face.js';
import { notes } from './phone.js';
import { pause, resume, onPauseChange } from './sound.js';

// The lock outlasts the last sound by this much: the pause between two passes, the result
// screen read after the last one.
const KEEP_ON_MS = 60000;

let lock = null;
let asking = false;
let lastSoundMs = -Infinity;
let releaseTimer = 0;

function keepOn() {
  lastSoundMs = performance.now();
  if (lock || asking || !navigator.wakeLock || document.visibilityState !== 'visible') return;
  asking = true;
  navigator.wakeLock
    .request('screen')
    .then((l) => {
      lock = l;
      api.wakeLock = true;
      l.addEventListener('release', () => {
        if (lock === l) lock = null;
        api.wakeLock = false;
      });
      scheduleRelease();
    })
    .catch(() => {
      // Not granted (no permission, battery saver, an insecure page): the screen goes off as usual.
    })
    .finally(() => {
      asking = false;
    });
}

function scheduleRelease() {
  clearTimeout(releaseTimer);
  const left = lastSoundMs + KEEP_ON_MS - performance.now();
  releaseTimer = setTimeout(() => {
    if (!lock) return;
    if (performance.now() - lastSoundMs >= KEEP_ON_MS)
      lock.release().catch((e) => console.info('Tonalvia: the wake lock is not released:', e));
    else scheduleRelease();
  }, Math.max(1000, left));
}

// Sound started (true) or stopped (false): the lock is asked for, or kept for a while from now.
api.onSound = (on) => {
  if (on) keepOn();
  else lastSoundMs = performance.now();
};

const note = document.createElement('p');
note.id = 'pause-note';
note.className = 'note';
note.hidden = true;
notes.prepend(note);

let waitTimer = 0;
function showPause() {
  const waiting = api.paused === 'waiting';
  note.hidden = !waiting;
  note.textContent = waiting
    ? 'Angehalten: Das Programm geht weiter, sobald der Ton wieder läuft. Bitte einmal auf die Seite tippen.'
    : '';
  // Only while waiting for the sound to come back: then the note goes as it does.
  clearTimeout(waitTimer);
  if (waiting) waitTimer = setTimeout(showPause, 500);
}

document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') {
    pause();
  } else {
    resume();
    // The browser drops the lock with the page hidden; sound still playing asks again.
    if (performance.now() - lastSoundMs < KEEP_ON_MS) keepOn();
  }
  showPause();
});

// An interrupted sound (web/sound.js) waits for a tap as a page shown again does.
onPauseChange(showPause);
api.pause = pause;
api.resume = resume;
