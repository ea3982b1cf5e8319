// The canvas: the rows of the screen the program's worker sends, drawn at the next animation
// frame, and the screen's size in the window (one rule for the page and the phone's panel).
import { api } from './face.js';
import { $, note } from './notes.js';

export const SCREEN_W = 640;
export const SCREEN_H = 480;

const canvas = $('screen');
const ctx2d = canvas.getContext('2d', { alpha: false });

// The scale of the screen in a box of boxW x boxH CSS pixels: a whole factor of device pixels
// keeps every pixel square and crisp, and is taken where it fills at least wholeFill of what
// would fit; otherwise the screen fills the box (nearest neighbour still). A box too small for
// one device pixel a screen pixel always gets the screen shrunk to fit, rather than cut off.
// In device pixels per screen pixel.
export function screenScale(boxW, boxH, dpr, wholeFill) {
  const fit = Math.min((boxW * dpr) / SCREEN_W, (boxH * dpr) / SCREEN_H);
  const whole = Math.floor(fit);
  return whole >= 1 && whole / fit >= wholeFill ? whole : fit;
}

export function desktopScale(boxW, boxH, dpr) {
  const fit = Math.min((boxW * dpr) / SCREEN_W, (boxH * dpr) / SCREEN_H);
  return fit >= 2 ? Math.floor(fit) : fit;
}

// Beside the controls a whole factor of 2 or more is taken wherever it fits (every pixel the same
// size, crisp); below that the screen fills its space, nearest neighbour still, so that a laptop's
// window does not show 640 x 480 in a field of black.
function rescale() {
  const stage = $('stage');
  const dpr = window.devicePixelRatio || 1;
  const s = desktopScale(stage.clientWidth, stage.clientHeight, dpr);
  canvas.style.width = (SCREEN_W * s) / dpr + 'px';
  canvas.style.height = (SCREEN_H * s) / dpr + 'px';
}
window.addEventListener('resize', rescale);
// The stage's room changes with the panel beside it too (notes coming and going).
if (window.ResizeObserver) new ResizeObserver(rescale).observe($('stage'));
document.addEventListener('fullscreenchange', rescale);
rescale();

// What full screen covers: the stage, or with the on-screen keys the whole page (web/phone.js).
let fullScreenElement = () => $('stage');
export function setFullScreenElement(f) {
  fullScreenElement = f;
}

export function toggleFullScreen() {
  const el = fullScreenElement();
  if (document.fullscreenElement) document.exitFullscreen();
  else if (el.requestFullscreen) el.requestFullscreen().catch((e) => {
      console.info('Tonalvia: no full screen:', e);
      note('file-note', 'Der Browser erlaubt hier kein Vollbild.');
    });
}

// Rows waiting for the next animation frame; drawn() tells the worker it may send more.
let pending = null;
let drawn = () => {};

export function showRows(frame, whenDrawn) {
  pending = frame;
  drawn = whenDrawn;
  requestAnimationFrame(drawPending);
}

// At once, not at an animation frame: the last picture of an ended program, in a hidden page too.
export function flushRows() {
  drawPending();
}

function drawPending() {
  const f = pending;
  if (!f) return;
  pending = null;
  const image = new ImageData(new Uint8ClampedArray(f.rgba.buffer), SCREEN_W, f.rows);
  ctx2d.putImageData(image, 0, f.y);
  if (!api.framesDrawn) api.firstFrameAt = performance.now();
  api.framesDrawn++;
  drawn();
}
