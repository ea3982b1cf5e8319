// Taps on the on-screen keys reach the program as the PC's keys do: after the same keys the
// canvas shows exactly what the replay tool's screenshot shows.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  phoneSetup, phonePage, ready, screensOf, tap, touchDown, touchUp, sleep, PORTRAIT, LANDSCAPE,
} from './phone_support.mjs';

const env = phoneSetup();

// Keys tapped one by one on the main menu, as a replay `key` line presses them.
const TAPS = [
  ['the notice page', ['2']],
  ['the cursor moved', ['DOWN', 'DOWN', 'RIGHT', 'UP']],
  ['the generator and back', ['3', 'ESC']],
  ['the settings menu', ['4']],
  ['the hearing test, its instructions, a typed space and its rubbing out', ['1', 'SPACE', '5', 'BACKSPACE']],
];

const menuScript = 'wait 5\nshot menu.png\n';

// Each case in a page of its own, all at once: most of their time is the start screen's.
describe('taps and typing', { concurrency: true }, () => {
for (const [what, keys] of TAPS) {
  test(`taps: ${what} (${keys.join(' ')})`, async () => {
    const shots = await screensOf(`${menuScript}key ${keys.join(' ')}\nwait 3\nshot after.png\n`);
    const page = await phonePage(env.browser, PORTRAIT);
    await page.goto(env.site.url());
    await ready(page);
    await shots.expect(page, 'menu.png');
    for (const k of keys) {
      await tap(page, k);
      await sleep(150);
    }
    await shots.expect(page, 'after.png');
    await page.done();
    shots.done();
  });
}

test('the phone keyboard types into a text dialog: letters and umlauts as code page 437', async () => {
  const text = 'Grüß 12';
  const shots = await screensOf(`${menuScript}key 1\nwait 2\ntype ${text}x\nwait 2\nshot after.png\n`);
  const page = await phonePage(env.browser, LANDSCAPE);
  await page.goto(env.site.url());
  await ready(page);
  await shots.expect(page, 'menu.png');
  await tap(page, '1');
  await sleep(500);
  await tap(page, 'KEYBOARD');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'type-field');
  // What a virtual keyboard does: text into the focused field, no key codes.
  for (const ch of text) await page.cdp.send('Input.insertText', { text: ch });
  // A hardware key while the field has the focus: once, not twice.
  await page.keyboard.press('x');
  await shots.expect(page, 'after.png');
  await page.done();
  shots.done();
});
});

test('a held key: pressed at the touch, repeats after 0.5 s at 10.9 a second, marked, released at its end', async () => {
  const page = await phonePage(env.browser, PORTRAIT);
  await page.goto(env.site.url());
  await ready(page);
  await page.evaluate(() => {
    window.__keys = [];
    for (const type of ['keydown', 'keyup'])
      window.addEventListener(type, (e) => window.__keys.push({ type, key: e.key, repeat: e.repeat, t: performance.now() }));
  });
  // 0.82 s: half-way between the fourth repeat (0.775 s) and the fifth (0.867 s).
  await touchDown(page, 'DOWN');
  await sleep(820);
  await touchUp(page);
  await sleep(300);
  const keys = await page.evaluate(() => window.__keys);
  await page.done();
  assert.deepEqual(
    keys.map((k) => `${k.type} ${k.key}${k.repeat ? ' repeat' : ''}`),
    ['keydown ArrowDown', ...Array(4).fill('keydown ArrowDown repeat'), 'keyup ArrowDown']
  );
  const t0 = keys[0].t;
  const offsets = keys.slice(1, 5).map((k) => k.t - t0);
  const want = [0, 1, 2, 3].map((n) => 500 + (n * 1000) / 10.9);
  for (let i = 0; i < 4; i++) assert.ok(Math.abs(offsets[i] - want[i]) < 40, `repeat ${i + 1} at ${offsets[i]} ms, not ${want[i]}`);
});
