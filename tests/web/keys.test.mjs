// The page's keys: those the program reads are the program's (the browser does nothing with
// them, F5 does not reload), the others stay the browser's; F11 is the page's full-screen switch.
// And the end of the program: the page says so and starts it again.
import assert from 'node:assert/strict';
import path from 'node:path';
import fs from 'node:fs';
import { test } from 'node:test';

import { browserForTests, canvasMatches, openPage, press, replay, sleep } from './support.mjs';

const rig = browserForTests();

test('only the keys the program reads are kept from the browser', async () => {
  const page = await openPage(rig.browser, rig.url);
  await page.evaluate(() => {
    window.seen = [];
    // Added after the page's own handler, so it sees what that one decided.
    window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
  });
  const cases = [
    ['F5', true],
    ['F1', true],
    ['F10', true],
    ['Enter', true],
    ['Escape', true],
    ['ArrowUp', true],
    ['PageDown', true],
    ['a', true],
    ['Space', true],
    ['F12', false],
    ['Shift', false],
  ];
  for (const [key] of cases) await page.keyboard.press(key);
  await page.keyboard.down('Control');
  await page.keyboard.press('r');
  await page.keyboard.up('Control');
  await page.keyboard.down('Alt');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.up('Alt');
  const seen = await page.evaluate(() => window.seen);
  const prevented = Object.fromEntries(seen.map(([k, p]) => [k, p]));
  for (const [key, expected] of cases) {
    const name = key === 'Space' ? ' ' : key;
    assert.equal(prevented[name], expected, key);
  }
  assert.equal(prevented.r, false, 'Ctrl+R is the browser\'s');
  assert.equal(seen.find(([k]) => k === 'ArrowLeft')[1], false, 'Alt+Left is the browser\'s');
  assert.equal(prevented.Control, false);
  // F5 reached the program and the page was not reloaded.
  assert.equal(await page.evaluate(() => Array.isArray(window.seen)), true);
  assert.deepEqual(page.errors, []);
});

test('item 9 ends the program; the page says so and starts it again', async () => {
  const shots = replay('wait 5\nshot menu.png\n');
  try {
    const page = await openPage(rig.browser, rig.url);
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    await press(page, '9');
    await page.waitForFunction(() => window.tonalvia.ended, { timeout: 5000 });
    assert.equal(await page.evaluate(() => window.tonalvia.status), 0);
    // The page takes the screen's place (tests/web/visitor_keys_layout.test.mjs has the rest).
    assert.equal(await page.$eval('#farewell', (e) => e.hidden), false);
    await page.click('#again');
    await page.waitForFunction(() => window.tonalvia.ready && !window.tonalvia.ended);
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    assert.deepEqual(page.errors, []);
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});

test('the canvas is scaled by whole factors of 2 or more, else to its space, and stays crisp', async () => {
  const page = await openPage(rig.browser, rig.url);
  for (const [width, height, factor] of [
    [1000, 700, null], // less than twice: the space's own scale
    [1600, 1100, 2],
    [2400, 1500, 3],
  ]) {
    await page.setViewport({ width, height });
    await sleep(200);
    const box = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      const s = document.getElementById('stage');
      return { w: r.width, h: r.height, rendering: getComputedStyle(c).imageRendering, fit: Math.min(s.clientWidth / 640, s.clientHeight / 480) };
    });
    const f = factor || box.fit;
    assert.ok(factor || box.fit < 2, `${width}x${height}: ${box.fit}`);
    assert.ok(Math.abs(box.w - 640 * f) < 0.5, `${width}x${height}: ${box.w}`);
    assert.ok(Math.abs(box.h - 480 * f) < 0.5, `${width}x${height}: ${box.h}`);
    assert.equal(box.rendering, 'pixelated');
  }
  // A window narrower than the screen: shrunk to fit its width, nothing cut off at either side.
  await page.setViewport({ width: 400, height: 700 });
  await sleep(200);
  const narrow = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { left: r.left, right: r.right, w: r.width, h: r.height, view: innerWidth };
  });
  assert.ok(narrow.left >= 0 && narrow.right <= narrow.view, JSON.stringify(narrow));
  assert.ok(Math.abs(narrow.w / narrow.h - 4 / 3) < 0.01, JSON.stringify(narrow));
});

test('a held key is one answer: its repeats after the pause answer nothing', async () => {
  // SPACE held for 4 s answers pass 1; its repeats run on through the pause before pass 2 and
  // into it, and are the browser's own auto-repeats, marked as such.
  const shots = replay(
    'wait 5\nkey 1\nwait 0.5\nkey ENTER\nwait 3\nhold SPACE 4\nwait 3.5\nshot held.png\n' +
      'wait 0.1\nkey SPACE\nwait 0.5\nshot answered.png\n'
  );
  try {
    const page = await openPage(rig.browser, rig.url);
    await sleep(5000);
    await press(page, '1');
    await sleep(500);
    await press(page, 'ENTER');
    await sleep(3000);
    await page.keyboard.down('Space');
    await sleep(500);
    // From 0.5 s on, a repeat every 1/10.9 s while held, as the PC keyboard repeats.
    for (let t = 500; t < 4000; t += 92) {
      await page.keyboard.down('Space');
      await sleep(92);
    }
    await page.keyboard.up('Space');
    await sleep(3000);
    assert.equal(await canvasMatches(page, path.join(shots, 'held.png')), 0, 'pass 2 still runs');
    await press(page, 'SPACE');
    assert.equal(await canvasMatches(page, path.join(shots, 'answered.png')), 0, 'a new press answers it');
    assert.deepEqual(page.errors, []);
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});
