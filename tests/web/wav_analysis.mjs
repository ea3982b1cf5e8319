// What the sound checks read recordings with: the 32-bit float WAV that the replay tool writes and
// a page records, an FFT, and the Kaiser window that keeps a window's side lobes far below the
// spurs being looked for.
import fs from 'node:fs';

// The samples of a mono or stereo 32-bit float WAV (the replay tool's, or a page's recording):
// the first channel, with the channel count and the fact chunk's frame count (null without one).
export function readFloatWav(buf) {
  if (buf.toString('latin1', 0, 4) !== 'RIFF' || buf.toString('latin1', 8, 12) !== 'WAVE') throw new Error('not a WAV');
  let at = 12;
  let rate = 0;
  let channels = 1;
  let factFrames = null;
  while (at + 8 <= buf.length) {
    const id = buf.toString('latin1', at, at + 4);
    const len = buf.readUInt32LE(at + 4);
    if (id === 'fmt ') {
      if (buf.readUInt16LE(at + 8) !== 3 || buf.readUInt16LE(at + 22) !== 32) throw new Error('not 32-bit float');
      channels = buf.readUInt16LE(at + 10);
      rate = buf.readUInt32LE(at + 12);
    } else if (id === 'fact') {
      factFrames = buf.readUInt32LE(at + 8);
    } else if (id === 'data') {
      const all = new Float32Array(buf.buffer.slice(buf.byteOffset + at + 8, buf.byteOffset + at + 8 + len));
      const samples = new Float32Array(all.length / channels);
      for (let i = 0; i < samples.length; i++) samples[i] = all[i * channels];
      return { rate, channels, factFrames, samples };
    }
    at += 8 + len + (len & 1);
  }
  throw new Error('no data chunk');
}
export const readWavFile = (file) => readFloatWav(fs.readFileSync(file));

// In-place radix-2 FFT of re/im (length a power of two).
export function fft(re, im) {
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

// The Kaiser window of `n` samples (beta 20: side lobes near -190 dB).
export function kaiserWindow(n, beta) {
  const w = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const r = (2 * i) / (n - 1) - 1;
    w[i] = besselI0(beta * Math.sqrt(Math.max(0, 1 - r * r))) / besselI0(beta);
  }
  return w;
}

export const dB = (ratio) => 10 * Math.log10(ratio);
