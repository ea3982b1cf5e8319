// Each ear in the browser: the address or the control beside the screen chooses it, the storage
// keeps it, and the two output channels carry the program's signal on the sounding side only,
// unchanged, and digital zero on the other; a change of ear while a tone sounds is a move, not a
// click.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { phoneSetup, phonePage, ready, tap, sleep, recorded, PORTRAIT } from './phone_support.mjs';

const env = phoneSetup();

// A window and profile of its own each, so that no choice is kept from another case.
const freshPage = () => phonePage(env.browser, PORTRAIT);

const earName = (page) => page.$eval('#ear-name', (e) => e.textContent);
const earNote = (page) => page.$eval('#ear-note', (e) => (e.hidden ? '' : e.textContent));

// The generator's tone after a step up, a second of it.
async function generatorTone(page) {
  await sleep(4500); // the start screen
  await tap(page, '3');
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await sleep(500);
  await tap(page, 'UP');
  await sleep(1000);
  await tap(page, 'ESC');
  await sleep(300);
}

describe('routing', { concurrency: true }, () => {
for (const ear of ['left', 'right', 'both']) {
  test(`?ear=${ear}: the stereo recording carries the signal on the sounding side only, unchanged`, async () => {
    const page = await freshPage();
    await page.goto(env.site.url(`?ear=${ear}`));
    await ready(page);
    assert.equal(await earName(page), 'Ton auf: ' + { left: 'linkes Ohr', right: 'rechtes Ohr', both: 'beide Ohren' }[ear]);
    await generatorTone(page);
    const mono = await recorded(page);
    const stereo = await recorded(page, 'stereo');
    await page.done();

    assert.equal(stereo.channels.length, 2);
    assert.equal(stereo.rate, mono.rate);
    const [signal] = mono.channels;
    const [left, right] = stereo.channels;
    assert.ok(signal.some((s) => s !== 0), 'the generator sounded');
    // The stereo recording was asked for a moment later: it may hold a little more at its end.
    assert.ok(left.length >= signal.length);
    const sounding = { left: [left], right: [right], both: [left, right] }[ear];
    const silent = { left: [right], right: [left], both: [] }[ear];
    for (const ch of sounding) assert.deepEqual(ch.subarray(0, signal.length), signal);
    for (const ch of silent) assert.ok(ch.every((s) => Object.is(s, 0)), 'digital zero');
  });
}
});

// A click is a side's gain jumping: cut or started between one sample and the next. The tone
// is a band-limited square, whose own edges step further than such a cut (0.35 of full scale
// against some 0.57), so a click does not show as a large step; it shows as the gain the side
// gives the signal, read where the signal is well away from zero (at least half its peak there).
// Returns the largest change of that gain per frame between such frames, and its values at both
// ends.
function gainMoves(ch, signal, from, to) {
  let peak = 0;
  for (let i = from; i < to; i++) peak = Math.max(peak, Math.abs(signal[i]));
  let steepest = 0;
  let prev = -1;
  let g0 = null;
  let g = null;
  for (let i = from; i < to; i++) {
    if (Math.abs(signal[i]) < peak / 2) continue;
    const gain = ch[i] / signal[i];
    if (prev >= 0) steepest = Math.max(steepest, Math.abs(gain - g) / (i - prev));
    if (g0 === null) g0 = gain;
    g = gain;
    prev = i;
  }
  return { steepest, first: g0, last: g };
}

test('a change of ear while the tone sounds moves it, in milliseconds, not in one sample', async () => {
  const page = await freshPage();
  await page.goto(env.site.url('?ear=both'));
  await ready(page);
  await sleep(4500); // the start screen
  await tap(page, '3');
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await sleep(500);
  await tap(page, 'UP'); // the generator's tone
  await sleep(500);
  // Every move there is, and back to both: before the first and after the last both sides
  // carry the signal.
  for (const ear of ['left', 'right', 'both', 'right', 'left', 'both']) {
    await page.evaluate((e) => window.tonalvia.route(e), ear);
    await sleep(150);
  }
  await sleep(200);
  await tap(page, 'ESC');
  await sleep(300);
  const mono = await recorded(page);
  const stereo = await recorded(page, 'stereo');
  await page.done();

  const [signal] = mono.channels;
  const [left, right] = stereo.channels;
  // The switches: where a side differs from the signal, with 50 ms of the tone around them.
  let first = -1;
  let last = -1;
  for (let i = 0; i < signal.length; i++) {
    if (left[i] !== signal[i] || right[i] !== signal[i]) {
      if (first < 0) first = i;
      last = i;
    }
  }
  assert.ok(first > 0, 'the ear changed while the tone sounded');
  const margin = Math.round(0.05 * mono.rate);
  const from = first - margin;
  const to = Math.min(signal.length, last + margin);
  assert.ok(to - from > 0.7 * mono.rate, `the switches span ${(to - from) / mono.rate} s`);
  // 5 ms on a raised cosine move at most pi / (2 * 5 ms) a second: 0.007 a frame at 44.1 kHz;
  // a move in one frame is 1.
  for (const [name, ch] of [
    ['left', left],
    ['right', right],
  ]) {
    assert.ok(ch.subarray(from, to).every((s) => Number.isFinite(s)), `${name}: what reached it is known`);
    const moves = gainMoves(ch, signal, from, to);
    assert.deepEqual([moves.first, moves.last], [1, 1], `${name}: the signal whole before and after`);
    assert.ok(moves.steepest < 0.02, `${name}: the gain moved by ${moves.steepest.toFixed(4)} in a frame`);
  }
});

test('the control changes the ear at once and keeps it; a valid address wins and is kept', async () => {
  const page = await freshPage();
  await page.goto(env.site.url());
  await ready(page);
  assert.equal(await earName(page), 'Ton auf: beide Ohren');
  await page.$eval('#ear button[data-ear="right"]', (b) => b.click());
  assert.equal(await earName(page), 'Ton auf: rechtes Ohr');
  await page.goto(env.site.url());
  await ready(page);
  assert.equal(await earName(page), 'Ton auf: rechtes Ohr');
  await page.goto(env.site.url('?ear=left'));
  await ready(page);
  assert.equal(await earName(page), 'Ton auf: linkes Ohr');
  await page.goto(env.site.url());
  await ready(page);
  assert.equal(await earName(page), 'Ton auf: linkes Ohr');
  assert.equal(await earNote(page), '');
  await page.done();
});

test('bad input: an unknown ear in the address is ignored and said; the kept choice holds', async () => {
  const page = await freshPage();
  await page.goto(env.site.url('?ear=right'));
  await ready(page);
  for (const bad of ['up', 'LEFT', '']) {
    await page.goto(env.site.url(`?ear=${encodeURIComponent(bad)}`));
    await ready(page);
    assert.equal(await earName(page), 'Ton auf: rechtes Ohr');
    assert.match(await earNote(page), new RegExp(`„ear=${bad}“ in der Adresse ist ungültig`));
  }
  await page.done();
});

test('bad input: storage disabled keeps the default ear and says so', async () => {
  const page = await freshPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'localStorage', {
      get() {
        throw new DOMException('no storage here', 'SecurityError');
      },
    });
  });
  await page.goto(env.site.url());
  await ready(page);
  assert.equal(await earName(page), 'Ton auf: beide Ohren');
  assert.match(await earNote(page), /Der Browser erlaubt keinen Speicher/);
  await page.$eval('#ear button[data-ear="left"]', (b) => b.click());
  assert.equal(await earName(page), 'Ton auf: linkes Ohr');
  await page.done();
});
