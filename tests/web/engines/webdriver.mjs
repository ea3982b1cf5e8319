// A small client of the W3C WebDriver protocol over plain HTTP, enough to drive WebKitGTK's
// MiniBrowser through WebKitWebDriver: a session, navigation, scripts, keys and a click.
import { spawn } from 'node:child_process';
import net from 'node:net';

import { sleep } from '../support.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// The driver, started with env (the display, the sound server): { base, process, stop() }.
export async function startDriver(executable, env) {
  const port = await freePort();
  // The tests may run as root, a visitor's browser does not: without root's right to raise
  // priorities (as a visitor's session has it), WebKitGTK's page thread stays at normal priority.
  // As root it runs at realtime priority once the page's audio starts, and on a loaded machine
  // the program's worker then waits behind each long task of the page's (3 of 3 busy-page passes
  // with gaps of up to 21 219 frames, 8 of 15 cores loaded; 3 of 3 clean without that right).
  const command = process.getuid && process.getuid() === 0
    ? ['setpriv', ['--inh-caps=-sys_nice', '--bounding-set=-sys_nice', executable, `--port=${port}`]]
    : [executable, [`--port=${port}`]];
  const driver = spawn(...command, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  driver.stderr.on('data', (d) => (said = (said + d).slice(-4000)));
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${base}/status`)).ok) break;
    } catch {}
    if (i > 100 || driver.exitCode !== null) throw new Error(`${executable} did not start: ${said}`);
    await sleep(100);
  }
  return {
    base,
    process: driver,
    said: () => said,
    async stop() {
      driver.kill('SIGTERM');
      if (driver.exitCode === null) await new Promise((r) => driver.once('exit', r));
    },
  };
}

async function call(base, method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { 'Content-Type': 'application/json; charset=utf-8' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  const json = text ? JSON.parse(text) : {};
  if (!res.ok) {
    const v = json.value || {};
    throw new Error(`WebDriver ${method} ${path}: ${v.error || res.status}: ${v.message || text}`);
  }
  return json.value;
}

export async function newSession(base, capabilities) {
  const value = await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } });
  const id = value.sessionId;
  const s = (method, path, body) => call(base, method, `/session/${id}${path}`, body);
  return {
    id,
    goto: (url) => s('POST', '/url', { url }),
    refresh: () => s('POST', '/refresh', {}),
    setWindowRect: (rect) => s('POST', '/window/rect', rect),
    // An async script: the function's source, its arguments, what its promise resolves to.
    run: (source, args) =>
      s('POST', '/execute/async', {
        script:
          'const done = arguments[arguments.length - 1];' +
          `Promise.resolve().then(() => (${source}).apply(null, Array.from(arguments).slice(0, -1)))` +
          '.then((v) => done({ ok: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));',
        args,
      }).then((r) => {
        if (r && 'error' in r) throw new Error(`in the page: ${r.error}`);
        return r ? r.ok : r;
      }),
    actions: (actions) => s('POST', '/actions', { actions }),
    releaseActions: () => s('DELETE', '/actions'),
    close: () => s('DELETE', ''),
  };
}

// The replay tool's key names (and the browser's own names) as WebDriver key values.
const special = {
  ENTER: '\uE007',
  Enter: '\uE007',
  ESC: '\uE00C',
  Escape: '\uE00C',
  BACKSPACE: '\uE003',
  Backspace: '\uE003',
  TAB: '\uE004',
  Tab: '\uE004',
  SPACE: ' ',
  Space: ' ',
  UP: '\uE013',
  ArrowUp: '\uE013',
  DOWN: '\uE015',
  ArrowDown: '\uE015',
  LEFT: '\uE012',
  ArrowLeft: '\uE012',
  RIGHT: '\uE014',
  ArrowRight: '\uE014',
  HOME: '\uE011',
  Home: '\uE011',
  END: '\uE010',
  End: '\uE010',
  PGUP: '\uE00E',
  PageUp: '\uE00E',
  PGDN: '\uE00F',
  PageDown: '\uE00F',
  INS: '\uE016',
  Insert: '\uE016',
  DEL: '\uE017',
  Delete: '\uE017',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
};
for (let i = 1; i <= 12; i++) special[`F${i}`] = String.fromCharCode(0xe031 + i - 1);
export const keyValue = (name) => special[name] || name;
