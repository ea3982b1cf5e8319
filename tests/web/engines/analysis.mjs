// What a recorded hearing-test pass is judged by: where the sweep starts and where the error
// beep (800 Hz) after it starts, the silences inside the sweep, and how much of the sweep's
// energy lies below 2500 Hz (the sweep never goes below 3000 Hz, so anything there is a click,
// a gap's edge or a spur).
import { dB, fft, kaiserWindow } from '../wav_analysis.mjs';

// The reader stays reachable here, beside the figures it feeds.
export { readFloatWav, readWavFile } from '../wav_analysis.mjs';

// Rising zero crossings with hysteresis (through -level, then +level), at sample positions.
function risingCrossings(x, from, to, level) {
  const at = [];
  let armed = false;
  for (let i = from; i < to; i++) {
    if (x[i] < -level) armed = true;
    else if (armed && x[i] > level) {
      let k = i;
      while (k > from && x[k - 1] > 0) k--;
      at.push(k);
      armed = false;
    }
  }
  return at;
}

// The figures of one pass: onset and beep in seconds from the recording's start, the sweep's
// length between them, its silences (runs of 2 or more samples below 1 % of its peak; none of
// its tones can give two such samples in a row; counted from 1 ms after the onset), and the energy below 2500 Hz relative to the
// whole, over the sweep's 4096-sample windows (Kaiser beta 20, side lobes near -190 dB; the worst
// single window too: the sweep's own last tones near 3000 Hz put about -95 dB there).
export function sweepFigures(x, rate) {
  let peak = 0;
  for (let i = 0; i < x.length; i++) peak = Math.max(peak, Math.abs(x[i]));
  if (peak < 1e-3) return { sounded: false, peak };
  const quiet = 0.01 * peak;
  const onset = x.findIndex((v) => Math.abs(v) > quiet);
  // The beep: 20 rising crossings in a row spaced as 800 Hz is (the sweep's are 3000 Hz and up).
  const ups = risingCrossings(x, onset, x.length, 0.1 * peak);
  let beep = -1;
  for (let i = 0, run = 0; i + 1 < ups.length; i++) {
    const period = ups[i + 1] - ups[i];
    run = period > rate / 900 && period < rate / 700 ? run + 1 : 0;
    if (run === 20) {
      beep = ups[i - 19];
      break;
    }
  }
  const end = beep >= 0 ? beep : x.length;
  // From 1 ms after the onset: a sound server resampling the stream to its sink's rate puts a
  // filter's faint pre-ringing before a tone that starts at full strength, which the onset finds
  // first. That the start is whole is judged by the sweep's length.
  let silences = 0;
  let longestSilence = 0;
  for (let i = onset + Math.round(rate / 1000), run = 0; i < end; i++) {
    if (Math.abs(x[i]) < quiet) {
      run++;
      if (run === 2) silences++;
      longestSilence = Math.max(longestSilence, run);
    } else run = 0;
  }
  const n = 4096;
  const w = kaiserWindow(n, 20);
  // Past the onset's ramp, and short of the beep by a window.
  const ramp = Math.round(rate * 0.02);
  const lowBins = Math.floor((2500 * n) / rate);
  let worstDb = -400;
  let lowSum = 0;
  let totalSum = 0;
  let windows = 0;
  const re = new Float64Array(n);
  const im = new Float64Array(n);
  for (let at = onset + ramp; at + n <= end - ramp; at += n / 2) {
    for (let i = 0; i < n; i++) {
      re[i] = x[at + i] * w[i];
      im[i] = 0;
    }
    fft(re, im);
    let total = 0;
    let low = 0;
    for (let k = 0; k <= n / 2; k++) {
      const p = re[k] * re[k] + im[k] * im[k];
      total += p;
      if (k <= lowBins) low += p;
    }
    // A window of silence is as bad as it gets.
    worstDb = Math.max(worstDb, total > 0 ? dB(low / total + 1e-30) : 0);
    lowSum += low;
    totalSum += total;
    windows++;
  }
  return {
    sounded: true,
    peak,
    onset: onset / rate,
    beep: beep >= 0 ? beep / rate : null,
    seconds: beep >= 0 ? (beep - onset) / rate : null,
    silences,
    longestSilence,
    lowDb: totalSum > 0 ? dB(lowSum / totalSum + 1e-30) : 0,
    worstDb,
    windows,
  };
}

export const describe = (f) =>
  f.sounded
    ? `sweep ${f.seconds === null ? 'without a beep' : `${f.seconds.toFixed(3)} s`}, ${f.silences} silences ` +
      `(longest ${f.longestSilence} samples), below 2500 Hz ${f.lowDb.toFixed(1)} dB (worst window ${f.worstDb.toFixed(1)} dB of ${f.windows})`
    : 'nothing sounded';
