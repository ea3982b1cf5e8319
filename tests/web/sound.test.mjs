// One pass of the hearing test, recorded by the page (tonalvia.recording(): what the worklet
// played, at the audio context's rate): gap-free and clean, nothing but the falling tone.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { browserForTests, openPage, press, sleep } from './support.mjs';
import { dB, fft, kaiserWindow, readFloatWav } from './wav_analysis.mjs';

const rig = browserForTests();

test('a recorded hearing-test pass is gap-free and clean', async () => {
  const page = await openPage(rig.browser, rig.url);
  // A click starts the sound and is no key for the program.
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await sleep(4500); // the start screen
  await press(page, '1');
  await sleep(500);
  await press(page, 'ENTER');
  // The 2 s pause, then about 3 s of the sweep falling from 20000 Hz.
  await sleep(5000);
  await press(page, 'SPACE');
  await sleep(300);
  const { b64, gaps } = await page.evaluate(async () => {
    const blob = await window.tonalvia.recording();
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { b64: btoa(s), gaps: window.tonalvia.gaps };
  });
  const { rate, channels, factFrames, samples } = readFloatWav(Buffer.from(b64, 'base64'));
  assert.equal(channels, 1, 'mono');
  assert.equal(factFrames, samples.length, 'fact chunk');
  assert.equal(rate, 44100, 'headless Chromium plays at 44.1 kHz here');
  assert.equal(gaps, 0, 'the worklet never ran out of blocks');

  let first = -1;
  let last = -1;
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) > 1e-4) {
      if (first < 0) first = i;
      last = i;
    }
  }
  assert.ok(first >= 0, 'something sounded');
  const ramp = Math.round(rate * 0.01);
  const from = first + ramp;
  const to = last - ramp;
  const seconds = (to - from) / rate;
  assert.ok(seconds > 2 && seconds < 5, `the sweep sounded ${seconds.toFixed(2)} s`);

  // Gap-free: every 2 ms block of the sweep is as loud as the tone (a gap would drop it).
  const block = Math.round(rate * 0.002);
  let quietest = 0;
  let loudest = -400;
  for (let i = from; i + block <= to; i += block) {
    let e = 0;
    for (let k = 0; k < block; k++) e += samples[i + k] * samples[i + k];
    const level = dB(e / block);
    if (i === from || level < quietest) quietest = level;
    loudest = Math.max(loudest, level);
  }
  assert.ok(loudest - quietest < 1, `levels from ${quietest.toFixed(2)} to ${loudest.toFixed(2)} dB`);

  // Clean: in windows of 4096 samples (Kaiser beta 20, side lobes near -190 dB), what lies more
  // than 2 kHz from the tone's peak is at least 100 dB below the tone.
  const n = 4096;
  const w = kaiserWindow(n, 20);
  let worst = -400;
  let windows = 0;
  for (let at = from; at + n <= to; at += n / 2) {
    const re = new Float64Array(n);
    const im = new Float64Array(n);
    for (let i = 0; i < n; i++) re[i] = samples[at + i] * w[i];
    fft(re, im);
    const power = new Float64Array(n / 2 + 1);
    let peak = 0;
    let total = 0;
    for (let k = 0; k <= n / 2; k++) {
      power[k] = re[k] * re[k] + im[k] * im[k];
      total += power[k];
      if (power[k] > power[peak]) peak = k;
    }
    const binHz = rate / n;
    let away = 0;
    for (let k = 0; k <= n / 2; k++) if (Math.abs(k - peak) * binHz > 2000) away += power[k];
    worst = Math.max(worst, dB(away / total));
    windows++;
  }
  assert.ok(windows > 20, `${windows} windows`);
  assert.ok(worst <= -100, `worst spur ${worst.toFixed(1)} dB`);
  console.log(`# sweep ${seconds.toFixed(2)} s, ${windows} windows, worst spur ${worst.toFixed(1)} dB, block levels within ${(loudest - quietest).toFixed(3)} dB`);
  assert.deepEqual(page.errors, []);
});

test('where audio cannot run, the page says so and the program keeps its time', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  });
  await page.goto(rig.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready);
  const note = await page.$eval('#sound-note', (e) => (e.hidden ? '' : e.textContent));
  assert.match(note, /^Ton aus/);
  // The start screen's 4 s pass on the page's clock: the main menu polls for keys by 5 s.
  const t0 = Date.now();
  await page.waitForFunction(() => window.tonalvia.framesDrawn >= 2, { timeout: 8000 });
  const seconds = (Date.now() - t0) / 1000;
  assert.ok(seconds > 3 && seconds < 6, `main menu after ${seconds} s`);
  await context.close();
});
