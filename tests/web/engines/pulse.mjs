// A sound server of the test's own: PulseAudio with one null sink at 48 kHz, reachable only
// through a socket in a scratch folder, so that a browser started with env() plays into it and
// record() hears what a visitor would have heard. Nothing of the machine's own sound is touched.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep } from '../support.mjs';

export const SINK_RATE = 48000;

export async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-pulse-'));
  const socket = path.join(dir, 'native');
  const env = { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: `unix:${socket}` };
  const logFile = path.join(dir, 'pulse.log');
  const log = fs.openSync(logFile, 'w');
  // soxr: a stream at another rate than the sink's is resampled without spurs of its own. At
  // the debug level the server logs each time a playing stream runs dry ("Implicit underrun"),
  // which tells a silence the browser's own output stream let through from one of the recorder.
  const server = spawn(
    'pulseaudio',
    [
      '-n',
      '--log-level=debug',
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--use-pid-file=no',
      '--disallow-exit',
      '--resample-method=soxr-vhq',
      '-F',
      '/dev/null',
      `--load=module-null-sink sink_name=tonalvia rate=${SINK_RATE} format=float32le channels=2`,
      `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    ],
    { env, stdio: ['ignore', log, log] }
  );
  fs.closeSync(log);
  for (let i = 0; ; i++) {
    if (spawnSync('pactl', ['info'], { env, stdio: 'ignore' }).status === 0) break;
    if (i > 100 || server.exitCode !== null) {
      throw new Error(`PulseAudio did not start: ${fs.readFileSync(path.join(dir, 'pulse.log'), 'utf8')}`);
    }
    await sleep(100);
  }
  return {
    dir,
    // What a client needs to play into the sink.
    env: () => ({ PULSE_SERVER: `unix:${socket}`, XDG_RUNTIME_DIR: dir }),
    // Records the sink's monitor (both channels, 32-bit float at the sink's rate) until stop():
    // which resolves to { rate, left, right, underruns }, underruns being the times a stream
    // playing into the sink ran dry meanwhile, as the server logged them.
    record() {
      const logFrom = fs.statSync(logFile).size;
      const file = path.join(dir, `rec-${Date.now()}.raw`);
      const out = fs.openSync(file, 'w');
      const rec = spawn(
        'parec',
        ['-d', 'tonalvia.monitor', '--format=float32le', `--rate=${SINK_RATE}`, '--channels=2', '--latency-msec=20'],
        { env, stdio: ['ignore', out, 'inherit'] }
      );
      fs.closeSync(out);
      return {
        async stop() {
          // Lets what was just played pass through the sink first.
          await sleep(300);
          rec.kill('SIGINT');
          if (rec.exitCode === null) await new Promise((r) => rec.once('exit', r));
          const bytes = fs.readFileSync(file);
          fs.rmSync(file, { force: true });
          const all = new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + Math.floor(bytes.length / 8) * 8));
          const n = all.length / 2;
          const left = new Float32Array(n);
          const right = new Float32Array(n);
          for (let i = 0; i < n; i++) {
            left[i] = all[2 * i];
            right[i] = all[2 * i + 1];
          }
          const logged = fs.readFileSync(logFile).subarray(logFrom).toString('utf8');
          const underruns = logged.split('\n').filter((l) => l.includes('Implicit underrun')).length;
          return { rate: SINK_RATE, left, right, underruns };
        },
      };
    },
    async stop() {
      server.kill('SIGTERM');
      if (server.exitCode === null) await new Promise((r) => server.once('exit', r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
