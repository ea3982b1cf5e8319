// The page's keys: each key-down the program takes (by the program's own table, see
// tonalvia_key_table) is kept from the browser and passed to the program's worker; F11 is the
// page's full-screen switch; every other key stays the browser's.
import { api } from './face.js';
import { facts, sendKey } from './program.js';
import { gesture } from './sound.js';
import { toggleFullScreen } from './screen.js';

const PRESS = 1;
const FULL_SCREEN = 2;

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
  if (api.paused) return; // the program stands still: no key reaches it
  const mods = modifiers(e);
  const what = action(e, mods);
  if (what === FULL_SCREEN) {
    e.preventDefault();
    if (!e.repeat) toggleFullScreen();
  } else if (what === PRESS) {
    e.preventDefault();
    sendKey({ type: 'key', code: e.code, key: e.key, mods, repeat: e.repeat });
  }
});

window.addEventListener('keyup', () => sendKey({ type: 'keyup' }));
window.addEventListener('pointerdown', gesture, true);
