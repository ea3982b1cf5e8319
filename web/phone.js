// The page on phones and tablets: the panel beside the screen (the ear, the page's notes and,
// on a touch screen or when asked for, the on-screen keys) and the screen's size on such a page.
// web/ear.js and web/touch_keys.js fill the panel; this file places it and sizes the screen.
import { $ } from './notes.js';
import { SCREEN_W, SCREEN_H, screenScale, setFullScreenElement } from './screen.js';

// A whole factor of device pixels keeps every pixel the same size; it is taken only where it
// still fills this much of the space, otherwise the screen fills it (nearest neighbour still).
const WHOLE_FILL = 0.9;
// The panel's narrowest width beside a landscape screen: six keys of 44 px, their gaps of 6
// and the panel's padding of 8 on either side (web/phone.css).
const PAD_MIN_W = 6 * 44 + 5 * 6 + 2 * 8;

const stage = $('stage');
const side = $('side');
const coarse = window.matchMedia('(pointer: coarse)');

export const pad = document.createElement('section');
pad.id = 'pad';
pad.setAttribute('aria-label', 'Ohr und Bildschirmtasten');
export const notes = document.createElement('div');
notes.id = 'pad-notes';
pad.appendChild(notes);

// The page's notes that must stay in view on a phone (no sound, the program ended).
const inView = ['sound-note', 'ended'].map($).filter(Boolean);

const toggle = document.createElement('button');
toggle.type = 'button';
toggle.id = 'keys-toggle';
toggle.textContent = 'Bildschirmtasten';
toggle.title = 'Tasten zum Tippen neben dem Bildschirm';
const controls = side.querySelector('.controls') || side;
controls.appendChild(toggle);

let asked = null; // the user's own choice; null: as the pointer suggests

function keysShown() {
  return asked === null ? coarse.matches : asked;
}

function place() {
  const phone = keysShown();
  document.body.classList.toggle('phone', phone);
  toggle.setAttribute('aria-pressed', String(phone));
  if (phone) {
    if (pad.previousElementSibling !== stage) stage.after(pad);
    for (const el of inView) if (el.parentNode !== notes) notes.appendChild(el);
  } else {
    const title = side.querySelector('h1');
    if (pad.parentNode !== side) (title ? title.after(pad) : side.prepend(pad));
    let at = pad;
    for (const el of inView) {
      at.after(el);
      at = el;
    }
  }
  layout();
}

function layout() {
  const root = document.documentElement;
  if (!document.body.classList.contains('phone')) {
    document.body.classList.remove('landscape');
    return;
  }
  const vw = root.clientWidth;
  const vh = window.innerHeight;
  const landscape = vw > vh;
  document.body.classList.toggle('landscape', landscape);
  let boxW;
  let boxH;
  if (landscape) {
    // As high as the view, the panel in the width that is left.
    boxH = vh;
    boxW = Math.min((vh * SCREEN_W) / SCREEN_H, vw - PAD_MIN_W);
    boxH = Math.min(boxH, (boxW * SCREEN_H) / SCREEN_W);
  } else {
    // Across the width, the panel below it in view.
    boxW = vw;
    boxH = Math.min((vw * SCREEN_H) / SCREEN_W, vh - pad.offsetHeight);
    boxW = Math.min(boxW, (boxH * SCREEN_W) / SCREEN_H);
  }
  boxW = Math.max(1, Math.floor(boxW));
  boxH = Math.max(1, Math.floor(boxH));
  const dpr = window.devicePixelRatio || 1;
  const s = screenScale(boxW, boxH, dpr, WHOLE_FILL);
  root.style.setProperty('--view-h', vh + 'px');
  root.style.setProperty('--box-w', boxW + 'px');
  // On its side the screen sits in the middle of the view's height (a 4:3 tablet leaves room).
  root.style.setProperty('--box-h', (landscape ? vh : boxH) + 'px');
  root.style.setProperty('--screen-w', Math.floor(SCREEN_W * s) / dpr + 'px');
  root.style.setProperty('--screen-h', Math.floor(SCREEN_H * s) / dpr + 'px');
}

toggle.addEventListener('click', () => {
  asked = !keysShown();
  toggle.blur();
  place();
});
coarse.addEventListener('change', place);
window.addEventListener('resize', layout);
// The panel grows with its notes; below a portrait screen that leaves the screen less room.
if (window.ResizeObserver) new ResizeObserver(layout).observe(pad);

// With the on-screen keys full screen is the whole page: the screen alone would leave no keys.
setFullScreenElement(() => (keysShown() ? document.documentElement : $('stage')));
place();
