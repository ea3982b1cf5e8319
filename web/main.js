// The page: its modules, each doing one part (notes.js, storage.js, screen.js, sound.js,
// program.js, keys.js, controls.js, phone.js, ear.js, touch_keys.js, wake.js, offline.js), and
// the start: the service worker first (it may reload the page once to isolate it), then the
// program's worker.
import { note } from './notes.js';
import { probeRate, showSoundState } from './sound.js';
import { startProgram } from './program.js';
import { wire } from './controls.js';
import { prepareOffline } from './offline.js';
import './keys.js';
import './phone.js';
import './ear.js';
import './touch_keys.js';
import './wake.js';

async function main() {
  wire();
  showSoundState();
  await prepareOffline();
  probeRate();
  await startProgram(null, false);
}

main().catch((e) => {
  console.error(e);
  note('file-note', 'Das Programm konnte nicht geladen werden: ' + e.message);
});
