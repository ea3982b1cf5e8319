// The page's keys: while the screen has the focus, each key-down the program takes (by the
// program's own table, see tonalvia_key_table) is kept from the browser and passed to the
// program's worker; F11 is the page's full-screen switch; every other key stays the browser's.
// Strg+F6 (no Ctrl combination is the program's, and browsers leave this one to the page) moves
// the focus to the controls beside the screen and back; there TAB, ENTER and the space bar are
// the browser's, and a control once used hands the focus back to the screen.
import { api } from './face.js';
import { $ } from './notes.js';
import { facts, sendKey } from './program.js';
import { gesture } from './sound.js';
import { toggleFullScreen } from './screen.js';

const PRESS = 1;
const FULL_SCREEN = 2;

const screen = $('screen');

export function focusScreen() {
  if (!document.body.classList.contains('quit')) screen.focus({ preventScroll: true });
}

const isSwitch = (e) => e.ctrlKey && !e.altKey && !e.metaKey && e.key === 'F6';

// A control has the focus: anything but the screen, the page itself and the phone's text field
// (which types for the program). Keys the on-screen keys send come to the window itself.
function onControl(e) {
  const t = e.target;
  return (
    t instanceof Element &&
    t !== screen &&
    t !== document.body &&
    t !== document.documentElement &&
    t.id !== 'type-field'
  );
}

// The controls in the page's order, those in view only.
function firstControl() {
  for (const el of document.querySelectorAll('button, input, a[href], select')) {
    if (el.id === 'type-field' || el.disabled || !el.getClientRects().length) continue;
    return el;
  }
  return null;
}

function modifiers(e) {
  return (
    (e.ctrlKey ? 1 : 0) |
    (e.altKey ? 2 : 0) |
    (e.metaKey ? 4 : 0) |
    (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0)
  );
}

function action(e, mods) {
  const name = e.key === 'Unidentified' ? `${mods}\tUnidentified\t${e.code}` : `${mods}\t${e.key}`;
  return facts.keys.get(name) || 0;
}

window.addEventListener('keydown', (e) => {
  gesture();
  if (isSwitch(e)) {
    e.preventDefault();
    if (e.repeat) return;
    const to = onControl(e) ? null : firstControl();
    if (to) to.focus();
    else focusScreen();
    return;
  }
  const mods = modifiers(e);
  const what = action(e, mods);
  if (onControl(e) && what !== FULL_SCREEN) return; // the control's key
  if (api.paused) return; // the program stands still: no key reaches it
  if (what === FULL_SCREEN) {
    e.preventDefault();
    if (!e.repeat) toggleFullScreen();
  } else if (what === PRESS) {
    e.preventDefault();
    sendKey({ type: 'key', code: e.code, key: e.key, mods, repeat: e.repeat });
  }
});

window.addEventListener('keyup', (e) => {
  if (!onControl(e)) sendKey({ type: 'keyup' });
});
window.addEventListener('pointerdown', gesture, true);

// A control used (clicked, or pressed by ENTER or the space bar) hands the focus back to the
// screen, so the next key is the program's again; the on-screen keys keep theirs.
document.addEventListener('click', (e) => {
  const b = e.target instanceof Element && e.target.closest('button');
  if (b && !b.closest('#keypad')) focusScreen();
});
for (const type of ['change', 'cancel']) $('load').addEventListener(type, focusScreen);

// A touch or a pen on the screen is the space bar (it answers a running pass and turns an
// information page: a phone user taps what they look at), pressed at the touch and let go at its
// end, through the same path as a key; a mouse click only gives the screen the focus.
let tapping = null;
function tapKey(type) {
  window.dispatchEvent(new KeyboardEvent(type, { key: ' ', code: 'Space', bubbles: true, cancelable: true }));
}
screen.addEventListener('pointerdown', (e) => {
  if (e.pointerType !== 'touch' && e.pointerType !== 'pen') return;
  e.preventDefault(); // no emulated mouse, no double-tap zoom
  if (tapping !== null) return; // a second finger is not a second press
  tapping = e.pointerId;
  focusScreen();
  tapKey('keydown');
});
for (const type of ['pointerup', 'pointercancel'])
  screen.addEventListener(type, (e) => {
    if (e.pointerId !== tapping) return;
    tapping = null;
    tapKey('keyup');
  });
focusScreen();
