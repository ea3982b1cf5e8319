// What a recorded hearing-test pass is judged by: where the sweep starts and where the error
// beep (800 Hz) after it starts, the silences inside the sweep, and how much of the sweep's
// energy lies below 2500 Hz (the sweep never goes below 3000 Hz, so anything there is a click,
// a gap's edge or a spur).
import fs from 'node:fs';

// The samples of a mono or stereo 32-bit float WAV (the replay tool's, or a page's recording);
// the first channel.
export function readFloatWav(buf) {
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WAVE') throw new Error('not a WAV');
  let at = 12;
  let rate = 0;
  let channels = 1;
  while (at + 8 <= buf.length) {
    const id = buf.toString('latin1', at, at + 4);
    const len = buf.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      if (buf.readUInt16LE(at + 8) !== 3 || buf.readUInt16LE(at + 22) !== 32) throw new Error('not 32-bit float');
      channels = buf.readUInt16LE(at + 10);
      rate = buf.readUInt32LE(at + 12);
    } else if (id === 'data') {
      const all = new Float32Array(buf.buffer.slice(buf.byteOffset + at + 8, buf.byteOffset + at + 8 + len));
      const samples = new Float32Array(all.length / channels);
      for (let i = 0; i < samples.length; i++) samples[i] = all[i * channels];
      return { rate, samples };
    }
    at += 8 + len + (len & 1);
  }
  throw new Error('no data chunk');
}
export const readWavFile = (file) => readFloatWav(fs.readFileSync(file));

// In-place radix-2 FFT of re/im (length a power of two).
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; i++) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const a = (-2 * Math.PI) / len;
    const half = len / 2;
    for (let k = 0; k < half; k++) {
      const wr = Math.cos(a * k);
      const wi = Math.sin(a * k);
      for (let i = k; i < n; i += len) {
        const xr = re[i + half] * wr - im[i + half] * wi;
        const xi = re[i + half] * wi + im[i + half] * wr;
        re[i + half] = re[i] - xr;
        im[i + half] = im[i] - xi;
        re[i] += xr;
        im[i] += xi;
      }
    }
  }
}

function besselI0(x) {
  let sum = 1;
  let term = 1;
  for (let k = 1; k < 200; k++) {
    term *= (x / (2 * k)) ** 2;
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

const dB = (ratio) => 10 * Math.log10(ratio);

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
  const w = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const r = (2 * i) / (n - 1) - 1;
    w[i] = besselI0(20 * Math.sqrt(Math.max(0, 1 - r * r))) / besselI0(20);
  }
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
