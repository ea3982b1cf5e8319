// Which ear the sound goes to: both, left or right, as the desktop program's --ear. Chosen beside
// the screen or by the address (?ear=left|right|both), kept in the browser's storage; a valid
// address wins and is kept. The worklet routes its two channels by it (tonalvia.route).
import { api } from './face.js';
import { route } from './sound.js';
import { pad, notes } from './phone.js';

const STORAGE_KEY = 'tonalvia:ear';
const NAMES = { both: 'beide Ohren', left: 'linkes Ohr', right: 'rechtes Ohr' };
const CHOICES = ['both', 'left', 'right'];
const DEFAULT = 'both';

api.route = (ear) => choose(ear, false);
const valid = (v) => CHOICES.includes(v);

const box = document.createElement('div');
box.id = 'ear';
box.setAttribute('role', 'group');
box.setAttribute('aria-labelledby', 'ear-name');
const name = document.createElement('p');
name.id = 'ear-name';
const buttons = document.createElement('div');
buttons.className = 'ear-choices';
for (const c of CHOICES) {
  const b = document.createElement('button');
  b.type = 'button';
  b.dataset.ear = c;
  b.textContent = NAMES[c];
  b.addEventListener('click', () => {
    b.blur();
    choose(c, true);
  });
  buttons.appendChild(b);
}
const note = document.createElement('p');
note.id = 'ear-note';
note.className = 'note';
// A long word of the address wraps inside the panel.
note.style.overflowWrap = 'anywhere';
note.hidden = true;
box.append(name, buttons);
pad.prepend(box);
notes.prepend(note);

const problems = { address: '', storage: '' };
function showNotes() {
  const text = [problems.address, problems.storage].filter(Boolean).join(' ');
  note.textContent = text;
  note.hidden = !text;
}

function storageProblem(e) {
  const full = e && (e.name === 'QuotaExceededError' || e.code === 22);
  problems.storage = full
    ? 'Der Speicher des Browsers ist voll: Die Wahl des Ohrs gilt nur bis zum Neuladen.'
    : 'Der Browser erlaubt keinen Speicher: Die Wahl des Ohrs gilt nur bis zum Neuladen.';
}

function keep(ear) {
  try {
    window.localStorage.setItem(STORAGE_KEY, ear);
    problems.storage = '';
  } catch (e) {
    storageProblem(e);
  }
}

function kept() {
  try {
    const v = window.localStorage.getItem(STORAGE_KEY);
    return valid(v) ? v : null;
  } catch (e) {
    storageProblem(e);
    return null;
  }
}

function choose(ear, store) {
  if (store) keep(ear);
  name.textContent = 'Ton auf: ' + NAMES[ear];
  for (const b of buttons.children) b.setAttribute('aria-pressed', String(b.dataset.ear === ear));
  showNotes();
  route(ear);
}

// A value from the address as the note quotes it: a few dozen characters at most, so that no
// address pushes the controls off the screen, and its control characters shown as such, never
// passed on raw.
const QUOTE_MAX = 40;
function quoted(v) {
  const chars = Array.from(v.replace(/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu, '\uFFFD'));
  return chars.length > QUOTE_MAX ? chars.slice(0, QUOTE_MAX).join('') + '…' : chars.join('');
}

const asked = new URLSearchParams(window.location.search).get('ear');
if (asked !== null && valid(asked)) {
  choose(asked, true);
} else {
  if (asked !== null) {
    const stored = kept();
    // The line above the choices names the ear that holds instead.
    problems.address = `„ear=${quoted(asked)}“ in der Adresse ist ungültig (nur left, right, both).`;
    choose(stored || DEFAULT, false);
  } else {
    choose(kept() || DEFAULT, false);
  }
}
