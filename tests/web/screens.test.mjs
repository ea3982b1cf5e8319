// After the same keys, the page's canvas holds exactly the replay tool's picture: the start
// screen, the main menu, both information pages, the settings screens, the generator and the
// hearing test's instructions. One page walks through all of them, as a user would.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { browserForTests, canvasMatches, openPage, press, replay, screenWalk as steps } from './support.mjs';


const rig = browserForTests();
let shots;

before(async () => {
  // The replay tool's pictures of the same walk: the start screen at once, the main menu after
  // it, every other screen shortly after its keys (the save's message lasts 3 s).
  let script = 'shot start.png\nwait 5\nshot menu.png\n';
  for (const [keys, name] of steps.slice(2)) {
    for (const k of keys.split(' ')) script += `key ${k}\nwait 0.3\n`;
    script += name === 'menu-after-saving' ? 'wait 4\n' : 'wait 0.3\n';
    script += `shot ${name}.png\n`;
  }
  shots = replay(script);
});

after(async () => {
  if (shots) fs.rmSync(shots, { recursive: true, force: true });
});

test('the canvas shows the replay tool\'s pictures', async () => {
  const page = await openPage(rig.browser, rig.url);
  for (const [keys, name] of steps) {
    await press(page, keys);
    const wait = name === 'menu' ? 7000 : name === 'menu-after-saving' ? 6000 : 3000;
    const differing = await canvasMatches(page, path.join(shots, `${name}.png`), wait);
    assert.equal(differing, 0, `${name}: ${differing} pixels differ`);
  }
  // Waiting for ENTER, the screen does not change: no frame is drawn.
  const drawn = await page.evaluate(() => window.tonalvia.framesDrawn);
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(await page.evaluate(() => window.tonalvia.framesDrawn), drawn);
  assert.deepEqual(page.errors, []);
});
