// The results the page keeps: a real test to its evaluation and one missed at 3000 Hz, each kept
// with the page's ear and listed in the panel "Ihre Ergebnisse" (kept across a reload),
// tonalvia.results() with numbers as numbers, the table to download with its exact header,
// deleting one and all only once confirmed; on a phone the panel below the keys, clear of the
// screen, and a damaged stored line skipped with a note.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { browserForTests, delivered, openPage, press, sleep } from './support.mjs';
import { phonePage, ready, PORTRAIT } from './phone_support.mjs';

// A zone away from UTC, for the browser this file starts: the record's time is the page's local
// time with its offset, not UTC.
process.env.TZ = 'Europe/Berlin';
const rig = browserForTests();

const HEADER =
  'Zeitpunkt;Ohr;Ergebnis;Mittelwert Hz;Durchgang 1 Hz;Durchgang 2 Hz;Durchgang 3 Hz;' +
  'Durchgang 4 Hz;Durchgang 5 Hz;Abweichung Hz;Toleranz Hz;Parameter I;Parameter II;Altersband';
const KEY = 'tonalvia:Tonalvia-Ergebnisse.csv';

// The delivered file with steps of 10 Hz (a sweep from 20000 Hz to the floor takes 2.92 s) and a
// tolerance of 3000 Hz, so that keys pressed in real time are accepted.
function fastSettings() {
  const fields = delivered.toString('latin1').split(',');
  fields[1] = '10';
  fields[3] = '3000';
  return Buffer.from(fields.join(','), 'latin1');
}

async function withSettings(page, bytes) {
  await page.evaluate((b) => localStorage.setItem('tonalvia:Tonalvia.dat', String.fromCharCode(...b)), [...bytes]);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia.ready, { timeout: 10000 });
}

// The start screen, then the test chosen on the main menu (its sound started by a click).
async function startTest(page) {
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await sleep(4500);
  await press(page, '1');
  await sleep(500);
  await press(page, 'ENTER');
}

const panel = (page) =>
  page.evaluate(() => {
    const p = document.getElementById('results');
    return {
      shown: !p.hidden && p.getBoundingClientRect().height > 0,
      title: p.querySelector('h2').textContent,
      items: [...p.querySelectorAll('#results-list li')].map((li) => li.textContent),
      lines: [...p.querySelectorAll('#results-chart polyline')].map((l) => l.dataset.ear),
      note: p.querySelector('#results-note').hidden ? '' : p.querySelector('#results-note').textContent,
      confirm: !document.getElementById('results-confirm').hidden,
    };
  });

test('an evaluated and a missed test are kept, listed, downloaded and deleted', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await openPage(context, rig.url + '?ear=left');
  assert.equal((await panel(page)).shown, false, 'no panel before a result is kept');
  await withSettings(page, fastSettings());

  // Five keys, each about 1 s into its sweep (a sweep begins 2 s after the key before, 3 s
  // before the fourth pass).
  await startTest(page);
  for (const wait of [3000, 3000, 3000, 4000, 3000]) {
    await sleep(wait);
    await press(page, 'SPACE');
  }
  await page.waitForFunction(() => window.tonalvia.results().length === 1, { timeout: 5000 });

  // Another visit: the first is still there; this test misses the first tone.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia.ready, { timeout: 10000 });
  await startTest(page);
  await page.waitForFunction(() => window.tonalvia.results().length === 2, { timeout: 10000 });

  const { results, offset } = await page.evaluate(() => ({
    results: window.tonalvia.results(),
    offset: -new Date().getTimezoneOffset(),
  }));
  const [missed, evaluated] = results;
  assert.ok(offset === 60 || offset === 120, `the page is in Berlin's zone (${offset} min)`);
  const zone = `${offset < 0 ? '-' : '+'}${String(Math.floor(Math.abs(offset) / 60)).padStart(2, '0')}:${String(Math.abs(offset) % 60).padStart(2, '0')}`;
  for (const r of results) {
    assert.match(r.time, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
    assert.ok(r.time.endsWith(zone), `${r.time}: the page's offset ${zone}`);
    assert.equal(r.ear, 'links', "the page's ear");
    assert.deepEqual([r.toleranceHz, r.parameterOne, r.parameterTwo], [3000, 10, 0.01]);
  }
  assert.equal(evaluated.outcome, 'ausgewertet');
  assert.equal(typeof evaluated.meanHz, 'number');
  assert.ok(evaluated.passHz.every((f) => typeof f === 'number' && f > 3000 && f < 20000), String(evaluated.passHz));
  const mean = evaluated.passHz.reduce((a, b) => a + b) / 5;
  assert.ok(Math.abs(evaluated.meanHz - mean) < 0.5, `${evaluated.meanHz} is the passes' mean ${mean}`);
  assert.equal(typeof evaluated.deviationHz, 'number');
  assert.ok(evaluated.ageBand.length > 0);
  assert.equal(missed.outcome, '3000 Hz nicht erfasst');
  assert.deepEqual([missed.meanHz, missed.passHz, missed.ageBand], [null, [null, null, null, null, null], '']);
  assert.ok(missed.time >= evaluated.time, 'newest first');

  let p = await panel(page);
  assert.equal(p.shown, true);
  assert.equal(p.title, 'Ihre Ergebnisse');
  assert.equal(p.items.length, 2);
  assert.match(p.items[0], /linkes Ohr.*3000 Hz nicht erfasst/);
  assert.match(p.items[1], new RegExp(`linkes Ohr.*${Math.round(evaluated.meanHz)} Hz`));
  assert.ok(p.items[1].includes(evaluated.ageBand));
  assert.deepEqual(p.lines, ['links'], 'one line for the one ear');

  // The table: the exact header, then the kept lines, oldest first.
  const table = await page.evaluate(async () => {
    let href = '';
    let name = '';
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      href = this.href;
      name = this.download;
    };
    document.getElementById('results-download').click();
    HTMLAnchorElement.prototype.click = click;
    return { name, text: await (await fetch(href)).text() };
  });
  assert.equal(table.name, 'Tonalvia-Ergebnisse.csv');
  const rows = table.text.split('\n');
  assert.equal(rows[0], HEADER);
  assert.equal(rows.length, 4, 'header, two results, the last line end');
  assert.match(rows[1], /^[^;]+;links;ausgewertet;\d+(,\d+)?;/);
  assert.match(rows[2], /^[^;]+;links;3000 Hz nicht erfasst;;;;;;;;3000;10;0,01;$/);

  // Deleting one: nothing goes until it is confirmed.
  await page.click('#results-list li .results-delete');
  assert.equal((await panel(page)).confirm, true);
  await page.click('#results-no');
  p = await panel(page);
  assert.deepEqual([p.confirm, p.items.length], [false, 2]);
  await page.click('#results-list li .results-delete');
  await page.click('#results-yes');
  assert.deepEqual((await page.evaluate(() => window.tonalvia.results())).map((r) => r.outcome), ['ausgewertet']);

  // All of them, once confirmed: the panel goes with them.
  await page.click('#results-clear');
  assert.equal((await page.evaluate(() => window.tonalvia.results())).length, 1);
  await page.click('#results-yes');
  assert.equal((await page.evaluate(() => window.tonalvia.results())).length, 0);
  assert.equal((await panel(page)).shown, false);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('on a phone the panel is below the keys, clear of the screen; a damaged line is skipped with a note', async () => {
  const page = await phonePage(rig.browser, PORTRAIT);
  await page.goto(rig.url);
  await ready(page);
  const lines = [
    '2026-12-24T10:00:00+01:00;rechts;ausgewertet;12061,5;12000;12100;12050;12080;12077,5;35,2;700;1;0,01;im Diagramm typisch für etwa 31 bis 52 Jahre',
    'kein Ergebnis;das hier',
    '2026-12-25T11:30:00+01:00;links;Streuung zu groß;;12000;9000;15000;11000;10000;2097,6;700;1;0,01;',
    '2026-12-25T12:00:00+01:00;beide;ausgewertet;11000;11000;11000;11000;11000;11000;0;700;1;0,01;im Diagramm typisch für etwa 40 bis 60 Jahre',
  ];
  await page.evaluate((k, text) => localStorage.setItem(k, text), KEY, lines.join('\n') + '\n');
  await page.reload({ waitUntil: 'load' });
  await ready(page);
  const p = await panel(page);
  assert.equal(p.shown, true);
  assert.equal(p.items.length, 3);
  assert.match(p.items[0], /^25\.12\.2026, 12:00 · beide Ohren.*11000 Hz/);
  assert.match(p.items[1], /linkes Ohr.*Streuung zu groß/);
  assert.match(p.items[2], /^24\.12\.2026, 10:00 · rechtes Ohr.*12062 Hz – im Diagramm typisch für etwa 31 bis 52 Jahre/);
  assert.deepEqual(p.lines.sort(), ['beide', 'rechts'], 'a line for each ear with a mean');
  assert.match(p.note, /Ein gespeicherter Eintrag ist beschädigt/);
  const r = await page.evaluate(() => window.tonalvia.results());
  assert.deepEqual(r[2].passHz, [12000, 12100, 12050, 12080, 12077.5]);

  const m = await page.evaluate(() => {
    const box = (el) => el.getBoundingClientRect().toJSON();
    return {
      panel: box(document.getElementById('results')),
      screen: box(document.getElementById('screen')),
      keys: [...document.querySelectorAll('#keypad button')].map(box),
      fixed: getComputedStyle(document.getElementById('results')).position,
      scrollWidth: document.documentElement.scrollWidth,
      width: document.documentElement.clientWidth,
    };
  });
  await page.done();
  assert.ok(m.keys.length > 0, 'the on-screen keys are shown');
  const keysBottom = Math.max(...m.keys.map((k) => k.bottom));
  assert.ok(m.panel.top >= keysBottom, `panel at ${m.panel.top}, keys to ${keysBottom}`);
  assert.ok(m.panel.top >= m.screen.bottom, 'the panel never covers the screen');
  assert.equal(m.fixed, 'static');
  assert.ok(m.scrollWidth <= m.width, 'no sideways scrolling');
});
