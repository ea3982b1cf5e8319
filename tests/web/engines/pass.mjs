// One unanswered pass of the hearing test as a visitor runs it, heard where a visitor hears it
// (the sound server's sink; without one, the page's own recording of what its worklet played),
// with the figures of the replay tool's pass of the same settings beside it. The engine checks
// and the per-engine benchmarks both run it.
import fs from 'node:fs';
import path from 'node:path';

import { delivered, replay, sleep } from '../support.mjs';
import { readFloatWav, readWavFile, sweepFigures } from './analysis.mjs';

// The replay tool's pass of these settings: what the sweep's figures must be.
export function referencePass(settings) {
  const dir = replay('wait 5\nkey 1\nwait 0.5\naudio pass.wav\nkey ENTER\nwait 34\n', settings);
  try {
    const { rate, samples } = readWavFile(path.join(dir, 'pass.wav'));
    return sweepFigures(samples, rate);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function pageRecording(page) {
  const b64 = await page.evaluate(async () => {
    const bytes = new Uint8Array(await (await window.tonalvia.recording()).arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return readFloatWav(Buffer.from(b64, 'base64'));
}

// page: a fresh page of the engine (engine.mjs) at the site's url, not yet loaded. Options:
// settings (stored before the visit that runs the pass), busyMs (a task of that length every
// 500 ms on the page's main thread from the start screen on, 0 for none), secondVisit (the pass
// runs on a visit after the service worker took control), quietMs (from the instructions to
// ENTER; by default long enough that the sound has been silent for 5 s), expected (referencePass's
// figures), during (what else a benchmark does while the pass runs).
// Returns { heard, played, gaps, busyTasks, isolated, controlled, underruns }: played, where the
// sink heard a silence or a sweep of another length, is what the worklet itself played (its
// recording), so that a fault tells on which side of the worklet it lies; underruns, how often
// the browser's output stream ran dry at the sound server meanwhile (null without one), tells
// whether what was lost after the worklet was lost in the browser or in the recording.
export async function sweepPass(page, url, pulse, { settings = delivered, busyMs = 0, secondVisit = false, quietMs = 2000, expected, during }) {
  await page.goto(url);
  await page.waitFor(() => window.tonalvia && window.tonalvia.ready, 15000);
  if (secondVisit) await page.waitFor(() => navigator.serviceWorker.ready.then(() => true), 15000);
  if (settings !== delivered) {
    await page.evaluate((bytes) => localStorage.setItem('tonalvia:Tonalvia.dat', String.fromCharCode(...bytes)), Array.from(settings));
  }
  if (secondVisit || settings !== delivered) {
    await page.goto(url);
    await page.waitFor((controlled) => window.tonalvia && window.tonalvia.ready && (!controlled || !!navigator.serviceWorker.controller), 15000, secondVisit);
  }
  const { isolated, controlled } = await page.evaluate(() => ({
    isolated: window.crossOriginIsolated === true,
    controlled: !!(navigator.serviceWorker && navigator.serviceWorker.controller),
  }));
  await page.evaluate((ms) => {
    window.busyTasks = 0;
    if (!ms) return;
    setInterval(() => {
      const t = performance.now();
      while (performance.now() - t < ms);
      window.busyTasks++;
    }, 500);
  }, busyMs);
  // A click on the screen starts the sound and is no key for the program; then more than 5 s of
  // quiet (the context may be suspended) before the pass starts, whose first tones must sound
  // whole. On the screen, not at a fixed point beside it: the controls there lie where each
  // engine's fonts put them, and in Firefox such a point was "Auslieferungszustand", whose
  // restart on the delivered file turned a short pass into the 29 s one.
  const centre = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.click(centre.x, centre.y);
  await page.waitFor(() => window.tonalvia.sound === 'on', 5000);
  await sleep(4500);
  await page.press('1');
  await sleep(quietMs);
  const recorder = pulse?.record();
  await page.press('ENTER');
  // The 2 s pause, the sweep, the beep; during(page, ms) runs meanwhile.
  const ms = 2000 + expected.seconds * 1000 + 1000;
  await Promise.all([sleep(ms), during && during(page, ms)]);
  const { rate, left, underruns = null } = recorder
    ? await recorder.stop()
    : await pageRecording(page).then((r) => ({ rate: r.rate, left: r.samples }));
  const heard = sweepFigures(left, rate);
  // The pass ran on the settings it was given, not on a file some click or restart put in force.
  const stored = await page.evaluate(() => localStorage.getItem('tonalvia:Tonalvia.dat'));
  if (stored !== settings.toString('latin1')) throw new Error('the pass did not run on the settings it was given');
  const { gaps, busyTasks } = await page.evaluate(() => ({ gaps: window.tonalvia.gaps, busyTasks: window.busyTasks }));
  const faulty = !heard.sounded || heard.silences > 0 || heard.seconds === null || Math.abs(heard.seconds - expected.seconds) > 0.0005;
  const played = recorder && faulty ? await pageRecording(page).then((r) => sweepFigures(r.samples, r.rate)) : null;
  return { heard, played, gaps, busyTasks, isolated, controlled, underruns };
}
