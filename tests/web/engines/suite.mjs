// The checks every engine must pass, one test body for all three (engine_*.test.mjs pick theirs):
// the screens after the replay tool's keys, the program's keys and a held key, settings across a
// reload, a short sweep on a quiet page, and one full pass of the hearing test with the delivered
// settings while a 100 ms task every 500 ms holds the page's main thread, on a second visit with
// the service worker in control. The sound is judged where a visitor hears it: every engine
// plays into a PulseAudio null sink of the test's own, recorded from its monitor.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, afterEach, before, test } from 'node:test';

import { canvasMatches, delivered, replay, screenWalk as walk, serveSite, sleep } from '../support.mjs';
import { describe } from './analysis.mjs';
import { launchEngine } from './engine.mjs';
import { todo } from './expected_failures.mjs';
import { referencePass, sweepPass } from './pass.mjs';
import { startPulse } from './pulse.mjs';
import { serveVariant } from './site_variant.mjs';


// The bounds of one pass: no silence inside the sweep, nothing below 2500 Hz, and the sweep as
// long as the replay tool's to within less than a tone unit (1/32 of a clock tick, 1.7 ms), so
// that one tone lost, cut or stretched shows. The measurement itself is good to 0.1 ms, at
// either rate.
const SWEEP_TOLERANCE_S = 0.001;
const LOW_BAND_BOUND_DB = -100;
// Steps of 20 Hz: the pass falls to the floor in 1.5 s.
const shortSettings = Buffer.from(delivered.toString('latin1').replace(/^([^,]*),1,/, '$1,20,'), 'latin1');

// Appended to the program's worker (web/bridge.js, whose bridge, state and C it uses): at the
// first sound asked for after silence, while the worklet plays, the worker's thread is held
// until the worklet has played on by 10 ms, as a loaded machine takes a thread away just as a
// sweep queues its first tone.
const HOLD_UP_AT_FIRST_TONE = `{
  const report = bridge.report;
  let wanted = false;
  bridge.report = (on, out, at) => {
    if (on && !wanted && state.ctl && state.phase === 'running') {
      const from = Atomics.load(state.ctl, C.READ_FRAMES);
      const until = performance.now() + 200;
      while (Atomics.load(state.ctl, C.READ_FRAMES) - from < state.rate / 100 && performance.now() < until);
    }
    wanted = on;
    return report(on, out, at);
  };
}`;

export function engineSuite(engine, { only } = {}) {
  const rig = { folders: [], pages: [], servers: [] };
  const wanted = (name) => !only || only.includes(name);
  const replayed = (script, settings) => {
    const dir = replay(script, settings);
    rig.folders.push(dir);
    return dir;
  };

  before(async () => {
    rig.served = await serveSite();
    rig.url = rig.served.url;
    rig.pulse = await startPulse();
    rig.browser = await launchEngine(engine, { env: rig.pulse ? rig.pulse.env() : {} });
  });
  // A test that failed half-way leaves no page behind (WebKit's driver allows one session).
  afterEach(async () => {
    for (const p of rig.pages.splice(0)) await p.close().catch(() => {});
  });
  const newPage = async () => {
    const page = await rig.browser.newPage({ fresh: true });
    rig.pages.push(page);
    return page;
  };
  const openSite = async (url) => {
    const page = await newPage();
    await page.goto(url);
    await page.waitFor(() => window.tonalvia && window.tonalvia.ready, 15000);
    return page;
  };
  after(async () => {
    await rig.browser?.close();
    await rig.pulse?.stop();
    rig.served?.server.close();
    for (const server of rig.servers) server.close();
    for (const f of rig.folders) fs.rmSync(f, { recursive: true, force: true });
  });

  const check = (name, body) => {
    if (!wanted(name)) return;
    test(`${engine}: ${name}`, { todo: todo(engine, name) }, body);
  };

  check('the canvas shows the replay tool\'s pictures', async () => {
    let script = 'shot start.png\nwait 5\nshot menu.png\n';
    for (const [keys, name] of walk.slice(2)) {
      for (const k of keys.split(' ')) script += `key ${k}\nwait 0.3\n`;
      script += name === 'menu-after-saving' ? 'wait 4\n' : 'wait 0.3\n';
      script += `shot ${name}.png\n`;
    }
    const shots = replayed(script);
    const page = await openSite(rig.url);
    for (const [keys, name] of walk) {
      await page.press(keys);
      const wait = name === 'menu' ? 7000 : name === 'menu-after-saving' ? 6000 : 3000;
      const differing = await canvasMatches(page, path.join(shots, `${name}.png`), wait);
      assert.equal(differing, 0, `${name}: ${differing} pixels differ`);
    }
    assert.deepEqual(page.errors, []);
  });

  check('only the keys the program reads are kept from the browser', async () => {
    const page = await openSite(rig.url);
    await page.evaluate(() => {
      window.seen = [];
      // Added after the page's own handler, so it sees what that one decided.
      window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
    });
    const cases = [
      ['F5', 'F5', true],
      ['F1', 'F1', true],
      ['ENTER', 'Enter', true],
      ['ESC', 'Escape', true],
      ['UP', 'ArrowUp', true],
      ['PGDN', 'PageDown', true],
      ['a', 'a', true],
      ['SPACE', ' ', true],
      ['F12', 'F12', false],
    ];
    for (const [key] of cases) await page.press(key);
    const seen = await page.evaluate(() => window.seen);
    const prevented = Object.fromEntries(seen.map(([k, p]) => [k, p]));
    for (const [key, name, expected] of cases) assert.equal(prevented[name], expected, key);
    // F5 reached the program and the page was not reloaded.
    assert.equal(await page.evaluate(() => Array.isArray(window.seen)), true);
    assert.deepEqual(page.errors, []);
  });

  check('a held key is one answer: its repeats after the pause answer nothing', async () => {
    // SPACE held for 4 s answers pass 1; its repeats run on through the pause before pass 2 and
    // into it, marked as the browser's auto-repeats.
    const shots = replayed(
      'wait 5\nkey 1\nwait 0.5\nkey ENTER\nwait 3\nhold SPACE 4\nwait 3.5\nshot held.png\n' +
        'wait 0.1\nkey SPACE\nwait 0.5\nshot answered.png\n'
    );
    const page = await openSite(rig.url);
    await page.evaluate(() => {
      window.repeats = 0;
      window.addEventListener('keydown', (e) => (window.repeats += e.repeat ? 1 : 0));
    });
    await sleep(5000);
    await page.press('1');
    await sleep(500);
    await page.press('ENTER');
    await sleep(3000);
    await page.hold('SPACE', 4000);
    assert.ok((await page.evaluate(() => window.repeats)) > 20, 'the held key repeats, marked as such');
    await sleep(3000);
    assert.equal(await canvasMatches(page, path.join(shots, 'held.png')), 0, 'pass 2 still runs');
    await page.press('SPACE');
    assert.equal(await canvasMatches(page, path.join(shots, 'answered.png')), 0, 'a new press answers it');
    assert.deepEqual(page.errors, []);
  });

  check('saved settings are kept across a reload', async () => {
    const keys = ['4', '1', '1', '9'];
    const saved = replayed(`wait 5\n${keys.map((k) => `key ${k}\nwait 0.3\n`).join('')}wait 4\n`);
    const savedFile = fs.readFileSync(path.join(saved, 'Tonalvia.dat'));
    assert.notDeepEqual(savedFile, delivered);
    const menu = replayed('wait 5\nshot menu.png\n', savedFile);
    const page = await openSite(rig.url);
    await sleep(4500);
    for (const k of keys) {
      await page.press(k);
      await sleep(300);
    }
    await page.waitFor((n) => (localStorage.getItem('tonalvia:Tonalvia.dat') || '').length === n, 5000, savedFile.length);
    await page.reload();
    await page.waitFor(() => window.tonalvia && window.tonalvia.ready);
    const stored = await page.evaluate(() => Array.from(localStorage.getItem('tonalvia:Tonalvia.dat'), (c) => c.charCodeAt(0)));
    assert.deepEqual(stored, Array.from(savedFile));
    assert.equal(await canvasMatches(page, path.join(menu, 'menu.png'), 8000), 0);
  });

  const figures = (run, expected) =>
    `${describe(run.heard)}; the replay tool's ${expected.seconds.toFixed(4)} s; the worklet's gap frames ${run.gaps}, ` +
    `${run.busyTasks} busy tasks, service worker in control: ${run.controlled}, cross-origin isolated: ${run.isolated}` +
    (run.underruns === null ? '' : `, the browser's stream ran dry at the sound server ${run.underruns} times`) +
    (run.played ? `; the worklet itself played: ${describe(run.played)}` : '');
  const clean = (run, text) => {
    assert.ok(run.heard.sounded && run.heard.seconds !== null, text);
    assert.equal(run.heard.silences, 0, text);
    assert.ok(run.heard.lowDb <= LOW_BAND_BOUND_DB, text);
  };
  const onTime = (run, expected, text) => {
    assert.ok(run.heard.seconds !== null, text);
    assert.ok(Math.abs(run.heard.seconds - expected.seconds) <= SWEEP_TOLERANCE_S, text);
  };

  // One short pass, judged by two tests: clean, and whole and on time. Steps of 20 Hz: the pass
  // falls to the floor in 1.5 s.
  const short = {};
  const shortExpected = () => {
    if (!short.expected) short.expected = referencePass(shortSettings);
    assert.ok(short.expected.seconds > 1.4 && short.expected.seconds < 1.5, describe(short.expected));
    return short.expected;
  };
  check('a short sweep on a quiet page is clean', async () => {
    const expected = shortExpected();
    const page = await newPage();
    short.run = await sweepPass(page, rig.url, rig.pulse, { settings: shortSettings, expected });
    short.text = figures(short.run, short.expected);
    console.log(`# ${engine}, quiet page: ${short.text}`);
    assert.deepEqual(page.errors, []);
    clean(short.run, short.text);
  });
  check('a short sweep on a quiet page sounds whole and on time', async () => {
    assert.ok(short.run, 'the short pass ran');
    onTime(short.run, short.expected, short.text);
  });

  check('the first tones after a suspended context wait for the page\'s busy thread', async () => {
    // The short pass again, the page's thread held for 0.6 s from shortly before its first tone
    // (2 s after ENTER): the page resumes the context only after that, and until it plays, the
    // tone queue and the program's time wait rather than let the top of the sweep pass unheard.
    const expected = shortExpected();
    const page = await newPage();
    const holdThread = (p) =>
      p.evaluate(() => {
        setTimeout(() => {
          const t = performance.now();
          while (performance.now() - t < 600);
        }, 1800);
      });
    const run = await sweepPass(page, rig.url, rig.pulse, { settings: shortSettings, expected, during: holdThread });
    const text = figures(run, expected);
    console.log(`# ${engine}, held at the first tone: ${text}`);
    onTime(run, expected, text);
  });

  // The short pass where the sound takes its other way, and where the worker meets a loaded
  // machine: over the message port (no service worker installs and nothing isolates the page),
  // and over the ring with the worker held up at the first tone (HOLD_UP_AT_FIRST_TONE; the
  // page isolated by its headers alone).
  const ways = [
    ['a short sweep over the message port is clean and on time', { serviceWorker: false }, false],
    [
      'a short sweep whose worker is held up at its first tone is clean and on time',
      { serviceWorker: false, isolating: true, appended: { 'bridge.js': HOLD_UP_AT_FIRST_TONE } },
      true,
    ],
  ];
  for (const [name, variant, isolated] of ways) {
    check(name, async () => {
      const expected = shortExpected();
      const served = await serveVariant(rig.url, variant);
      rig.servers.push(served.server);
      const page = await newPage();
      const run = await sweepPass(page, served.url, rig.pulse, { settings: shortSettings, expected });
      const text = figures(run, expected);
      console.log(`# ${engine}, ${name.replace(/ is clean and on time$/, '')}: ${text}`);
      assert.deepEqual(page.errors, []);
      assert.equal(run.isolated, isolated, text);
      clean(run, text);
      onTime(run, expected, text);
    });
  }

  check('a sweep pass with a busy main thread', async () => {
    // The delivered settings; the main thread held from the start screen on, the service
    // worker in control.
    const expected = referencePass(delivered);
    assert.ok(expected.seconds > 29 && expected.seconds < 29.4, describe(expected));
    const page = await newPage();
    const run = await sweepPass(page, rig.url, rig.pulse, { busyMs: 100, secondVisit: true, expected });
    assert.ok(run.controlled, 'the second visit is in the service worker\'s hands');
    assert.ok(run.busyTasks >= 60, `the main thread was held (${run.busyTasks} tasks)`);
    const text = figures(run, expected);
    console.log(`# ${engine}, busy page: ${text}`);
    clean(run, text);
    onTime(run, expected, text);
  });
}
