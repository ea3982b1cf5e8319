// Each ear in the browser: the address or the control beside the screen chooses it, the storage
// keeps it, and the two output channels carry the program's signal on the sounding side only,
// unchanged, and digital zero on the other.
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
