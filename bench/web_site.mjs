// Benchmarks of the browser edition (figures, not tests): the site's size, the time from loading
// the page to the start screen, and what the page costs while it waits at the main menu, during
// a sweep and with the generator sounding, against an empty page, in Debian's headless Chromium.
// bench/web_busy.mjs gives the sound's figures with the page's thread busy.
//
//   node bench/web_site.mjs
//
// On a fresh clone it first builds the site and installs the browser tests' modules from their
// lockfile (and Debian's chromium and npm where they are missing), as tests/web/run.sh does.
//
// CPU is counted for every process of the browser (/proc), so the audio thread and the audio
// service are in it, over 10 s each.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { cpuPercent } from './process_cpu.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const run = (cmd, args, cwd = root) => execFileSync(cmd, args, { cwd, stdio: 'inherit' });
const onPath = (cmd) => {
  try {
    execFileSync('sh', ['-c', `command -v ${cmd}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

// What a fresh clone lacks, before the modules that need it are loaded.
const missing = [];
if (!process.env.TONALVIA_CHROMIUM && !fs.existsSync('/usr/bin/chromium')) missing.push('chromium');
if (!onPath('npm')) missing.push('npm');
if (missing.length) run('bash', ['scripts/ensure_packages.sh', ...missing]);
const tests = path.join(root, 'tests/web');
const lock = path.join(tests, 'package-lock.json');
const installed = path.join(tests, 'node_modules/.tonalvia-lock');
if (!fs.existsSync(installed) || !fs.readFileSync(installed).equals(fs.readFileSync(lock))) {
  run('npm', ['ci', '--no-audit', '--no-fund'], tests);
  fs.copyFileSync(lock, installed);
}
if (!process.env.TONALVIA_SITE && !fs.existsSync(path.join(root, 'build-web/site/index.html'))) {
  run('bash', ['web.sh']);
}
const { launch, serveSite, site, sleep } = await import('../tests/web/support.mjs');

const kib = (n) => `${(n / 1024).toFixed(1)} KiB`;

function siteSize() {
  let raw = 0;
  let gz = 0;
  const rows = [];
  for (const name of fs.readdirSync(site).sort()) {
    const bytes = fs.readFileSync(path.join(site, name));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += z;
    rows.push(`  ${name.padEnd(24)} ${kib(bytes.length).padStart(10)} ${kib(z).padStart(10)}`);
  }
  console.log('site (uncompressed, gzip -9):');
  for (const r of rows) console.log(r);
  console.log(`  ${'all'.padEnd(24)} ${kib(raw).padStart(10)} ${kib(gz).padStart(10)}   budget 768 KiB, 256 KiB`);
}

// One scenario in a browser of its own (nothing left over from other pages), measured for 10 s.
async function idleCpu(url, prepare, seconds = 10) {
  const { browser, close } = await launch();
  try {
    // A browser just started does work of its own for several seconds.
    await sleep(8000);
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    await prepare(page);
    return await cpuPercent(browser.process().pid, seconds);
  } finally {
    await close();
  }
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  siteSize();
  const served = await serveSite();
  const { browser, close } = await launch();
  try {
    const times = [];
    for (let i = 0; i < 5; i++) {
      const page = await browser.newPage();
      await page.goto(served.url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.tonalvia && window.tonalvia.firstFrameAt > 0);
      times.push(await page.evaluate(() => window.tonalvia.firstFrameAt));
      await page.close();
    }
    times.sort((a, b) => a - b);
    console.log(`load to start screen: median ${times[2].toFixed(0)} ms (of ${times.map((t) => t.toFixed(0)).join(', ')})`);

    await close();
    // Alternating, three times each: the machine's other load moves every figure.
    const scenarios = {
      'empty page': [ 'about:blank', async () => {}],
      // Past the start screen, and past the teardown of the context that told the rate.
      'main menu, before sound': [served.url, async () => sleep(8000)],
      'main menu, sound started': [
        served.url,
        async (page) => {
          await page.mouse.click(900, 650); // a click starts the sound
          await page.waitForFunction(() => window.tonalvia.sound === 'on');
          await sleep(7000); // silent for 5 s: the context is suspended until the next tone
        },
      ],
      // Four seconds into the sweep (it lasts about 29 s): measured while it falls.
      sweep: [
        served.url,
        async (page) => {
          await sleep(4500);
          await page.keyboard.press('1');
          await sleep(300);
          await page.keyboard.press('Enter');
          await sleep(4000);
        },
      ],
      'generator sounding 1000 Hz': [
        served.url,
        async (page) => {
          await sleep(4500);
          await page.keyboard.press('3');
          await sleep(1000);
          await page.keyboard.press('ArrowUp');
          await sleep(1000);
        },
      ],
    };
    const figures = {};
    // TONALVIA_BENCH_ONLY=sweep,… measures only those (and the empty page), TONALVIA_BENCH_ROUNDS rounds.
    const only = process.env.TONALVIA_BENCH_ONLY ? process.env.TONALVIA_BENCH_ONLY.split(',') : null;
    const rounds = Number(process.env.TONALVIA_BENCH_ROUNDS || 3);
    for (let round = 0; round < rounds; round++) {
      for (const [name, [url, prepare]] of Object.entries(scenarios)) {
        if (only && name !== 'empty page' && !only.includes(name)) continue;
        (figures[name] ||= []).push(await idleCpu(url, prepare));
      }
    }
    const empty = median(figures['empty page']);
    console.log(`CPU of all the browser's processes, % of one core (median of ${rounds} x 10 s):`);
    for (const [name, xs] of Object.entries(figures)) {
      const m = median(xs);
      const more = name === 'empty page' ? '' : `  (${(m - empty).toFixed(2)} more than the empty page)`;
      console.log(`  ${name.padEnd(28)} ${m.toFixed(2)}${more}   [${xs.map((x) => x.toFixed(2)).join(', ')}]`);
    }
    return;
  } finally {
    await close();
    served.server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
