// A virtual X display of the test's own (for WebKitGTK's MiniBrowser, which has no headless
// mode): Xvfb picks a free display itself and writes its number once it accepts connections,
// so engines and checks running side by side never collide.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { sleep } from '../support.mjs';

export async function startXvfb() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-xvfb-'));
  const number = path.join(dir, 'display');
  const fd = fs.openSync(number, 'w');
  const log = fs.openSync(path.join(dir, 'xvfb.log'), 'w');
  // Without -noreset it starts afresh whenever its last client leaves.
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset'], {
    stdio: ['ignore', log, log, fd],
  });
  fs.closeSync(fd);
  fs.closeSync(log);
  for (let i = 0; !fs.readFileSync(number, 'utf8').includes('\n'); i++) {
    if (i > 200 || server.exitCode !== null) throw new Error(`Xvfb did not start: ${fs.readFileSync(path.join(dir, 'xvfb.log'), 'utf8')}`);
    await sleep(50);
  }
  return {
    display: `:${fs.readFileSync(number, 'utf8').trim()}`,
    async stop() {
      server.kill('SIGTERM');
      if (server.exitCode === null) await new Promise((r) => server.once('exit', r));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}
