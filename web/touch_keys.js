// The on-screen keys: every key the program reads outside text entry, and a button that brings up
// the phone's own keyboard for the text dialogs. A touch reaches the program as the PC key does,
// through the page's own key path (page.js's key handler): pressed when the touch starts, so an
// answer's time is the touch's; held, it repeats as a held PC key does (the first repeat after
// 0.5 s, then 10.9 a second, as the replay tool's `hold`), each repeat marked as one; let go at
// the touch's end.
import { pad } from './phone.js';
import { facts } from './program.js';

// The program's key-repeat timing (known once the program has loaded; a touch comes later).
const firstRepeatMs = () => facts.repeatDelayMs;
const repeatMs = () => 10000 / facts.repeatsPer10s;

// Replay names and what the browser says for that key (KeyboardEvent.key, .code).
const KEYS = {
  ENTER: ['Enter', 'Enter'],
  ESC: ['Escape', 'Escape'],
  BACKSPACE: ['Backspace', 'Backspace'],
  TAB: ['Tab', 'Tab'],
  UP: ['ArrowUp', 'ArrowUp'],
  DOWN: ['ArrowDown', 'ArrowDown'],
  LEFT: ['ArrowLeft', 'ArrowLeft'],
  RIGHT: ['ArrowRight', 'ArrowRight'],
  SPACE: [' ', 'Space'],
};
for (let d = 0; d <= 9; d++) KEYS[String(d)] = [String(d), 'Digit' + d];

// Six columns: digits as on a phone, the cursor keys as an inverted T, the wide space bar last.
const LAYOUT = [
  ['1', '1'], ['2', '2'], ['3', '3'], ['ESC', 'ESC', 'Escape'], ['UP', '↑', 'Pfeil hoch'], ['BACKSPACE', '⌫', 'Rücktaste'],
  ['4', '4'], ['5', '5'], ['6', '6'], ['LEFT', '←', 'Pfeil links'], ['DOWN', '↓', 'Pfeil runter'], ['RIGHT', '→', 'Pfeil rechts'],
  ['7', '7'], ['8', '8'], ['9', '9'], ['TAB', 'TAB', 'Tabulator'], ['ENTER', 'ENTER', 'Eingabe', 2],
  ['0', '0'], ['KEYBOARD', '⌨', 'Tastatur für Texteingaben'], ['SPACE', 'Leertaste', 'Leertaste', 4],
];

function send(type, key, code, repeat) {
  window.dispatchEvent(
    new KeyboardEvent(type, { key, code, repeat: !!repeat, bubbles: true, cancelable: true })
  );
}

const keypad = document.createElement('div');
keypad.id = 'keypad';
keypad.setAttribute('role', 'group');
keypad.setAttribute('aria-label', 'Bildschirmtasten');

// The phone's own keyboard comes up for a focused text field; what it types is read from the
// field (virtual keyboards give no key codes), a character at a time, and the field is cleared.
const field = document.createElement('input');
field.id = 'type-field';
field.type = 'text';
field.setAttribute('autocomplete', 'off');
field.setAttribute('autocorrect', 'off');
field.setAttribute('autocapitalize', 'off');
field.setAttribute('spellcheck', 'false');
field.setAttribute('aria-label', 'Texteingabe für das Programm');
keypad.appendChild(field);

for (const [name, label, aria, span] of LAYOUT) {
  const b = document.createElement('button');
  b.type = 'button';
  b.dataset.key = name;
  b.textContent = label;
  if (aria) b.setAttribute('aria-label', aria);
  if (span) b.style.gridColumn = 'span ' + span;
  keypad.appendChild(b);
}

// ---- Held keys ---------------------------------------------------------------------------------
const held = new Map(); // pointerId -> { name, button }
let repeating = null; // { name, timer }: as on a PC, only the key pressed last repeats

function stopRepeat() {
  if (repeating) clearTimeout(repeating.timer);
  repeating = null;
}

function press(name) {
  const [key, code] = KEYS[name];
  send('keydown', key, code, false);
  stopRepeat();
  const t0 = performance.now();
  let n = 0;
  const r = { name, timer: 0 };
  // Each repeat at its own time from the press, so the rate holds however late a timer fires.
  const next = () => {
    const at = t0 + firstRepeatMs() + n * repeatMs();
    r.timer = setTimeout(() => {
      n++;
      send('keydown', key, code, true);
      next();
    }, Math.max(0, at - performance.now()));
  };
  next();
  repeating = r;
}

function release(pointerId) {
  const h = held.get(pointerId);
  if (!h) return;
  held.delete(pointerId);
  h.button.classList.remove('down');
  if (repeating && repeating.name === h.name && ![...held.values()].some((o) => o.name === h.name))
    stopRepeat();
  const [key, code] = KEYS[h.name];
  send('keyup', key, code, false);
}

function releaseAll() {
  for (const id of [...held.keys()]) release(id);
  stopRepeat();
}

keypad.addEventListener('pointerdown', (e) => {
  const b = e.target.closest('button[data-key]');
  if (!b) return;
  // No focus, no selection, no emulated mouse: the key is the touch.
  e.preventDefault();
  const name = b.dataset.key;
  if (name === 'KEYBOARD') return; // at its click: some phones show their keyboard only then
  if (held.has(e.pointerId)) release(e.pointerId);
  try {
    b.setPointerCapture(e.pointerId);
  } catch (err) {
    // a pointer the browser does not let us capture still ends with pointerup
  }
  held.set(e.pointerId, { name, button: b });
  b.classList.add('down');
  press(name);
});
for (const type of ['pointerup', 'pointercancel', 'lostpointercapture'])
  keypad.addEventListener(type, (e) => release(e.pointerId));
keypad.addEventListener('contextmenu', (e) => e.preventDefault());
// A click (the keyboard's ENTER on a focused key, a screen reader) is one press and its release.
keypad.addEventListener('click', (e) => {
  const b = e.target.closest('button[data-key]');
  if (b && b.dataset.key === 'KEYBOARD') {
    if (document.activeElement === field) field.blur();
    else field.focus();
    return;
  }
  if (!b || e.detail !== 0) return;
  const [key, code] = KEYS[b.dataset.key];
  send('keydown', key, code, false);
  send('keyup', key, code, false);
});
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') releaseAll();
});

// ---- Typed text --------------------------------------------------------------------------------
let typed = '';
let composing = false;
function typeChar(ch) {
  send('keydown', ch, '', false);
  send('keyup', ch, '', false);
}
field.addEventListener('compositionstart', () => {
  composing = true;
});
field.addEventListener('compositionend', () => {
  composing = false;
  field.value = '';
  typed = '';
});
// A keyboard that does give the key (a hardware one, some phones' own) had it taken by the
// page's key handler already; should its text still reach the field, it is not typed twice.
let taken = '';
window.addEventListener('keydown', (e) => {
  taken = e.target === field && e.defaultPrevented && e.key.length === 1 ? e.key : '';
});
// The field's text against what was sent: what it lost is rubbed out, what it gained typed.
field.addEventListener('input', () => {
  if (taken && field.value === typed + taken) {
    typed = field.value;
    taken = '';
    if (!composing) field.value = typed = '';
    return;
  }
  taken = '';
  const now = field.value;
  let same = 0;
  while (same < typed.length && same < now.length && typed[same] === now[same]) same++;
  for (let i = typed.length; i > same; i--) {
    send('keydown', 'Backspace', 'Backspace', false);
    send('keyup', 'Backspace', 'Backspace', false);
  }
  for (const ch of now.slice(same)) typeChar(ch);
  typed = now;
  if (!composing) {
    field.value = '';
    typed = '';
  }
});
// An empty field has nothing to rub out; the key itself says so.
field.addEventListener('beforeinput', (e) => {
  if (e.inputType === 'deleteContentBackward' && field.value === '') {
    e.preventDefault();
    send('keydown', 'Backspace', 'Backspace', false);
    send('keyup', 'Backspace', 'Backspace', false);
  }
});

pad.appendChild(keypad);
