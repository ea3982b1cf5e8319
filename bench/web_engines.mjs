// Benchmarks of the browser edition in each engine (figures, not tests): Chromium (headless),
// Firefox ESR (headless, over WebDriver BiDi) and WebKitGTK (MiniBrowser under Xvfb, through
// WebKitWebDriver), each playing into a PulseAudio null sink of its own.
//
//   ./web.sh && (cd tests/web && npm ci) && node bench/web_engines.mjs [ENGINE ...] [--rounds N] [--threads]
//
// Per engine, side by side:
//   - load to the start screen (the page's own clock, median of 5 fresh pages);
//   - CPU of all the browser's processes (/proc: the audio threads and services are in it) in %
//     of one core, against an empty page: the main menu waiting, the generator sounding 1000 Hz,
//     and a sweep of the hearing test; each in a browser of its own, 10 s, median of the rounds;
//     with --threads also by thread (process type / thread name, the median of each), to tell
//     the program's worker, the worklet's thread and the browser's own audio threads apart;
//   - one unanswered pass with the delivered settings on a quiet page and with a task of 40, 100
//     and 200 ms every 500 ms holding the page's main thread (the second visit, the service
//     worker in control): what was heard (sweep length, silences, energy below 2500 Hz) and the
//     worklet's gap frames;
//   - during each pass, how late a key reaches the page: Shift pressed 25 times at random moments
//     (no key for the program), from the driver's sending to the page's keydown handler, on the
//     machine's one clock, and what that is in Hz of the sweep (about 583 Hz a second).
import { cpuSeconds, threadSeconds } from './process_cpu.mjs';
import { describe } from '../tests/web/engines/analysis.mjs';
import { engines as allEngines, launchEngine } from '../tests/web/engines/engine.mjs';
import { referencePass, sweepPass } from '../tests/web/engines/pass.mjs';
import { startPulse } from '../tests/web/engines/pulse.mjs';
import { delivered, serveSite, sleep } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
let rounds = 3;
let byThread = false;
const chosen = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--rounds') rounds = Number(args[++i]);
  else if (args[i] === '--threads') byThread = true;
  else if (allEngines.includes(args[i])) chosen.push(args[i]);
  else {
    console.error(`usage: node bench/web_engines.mjs [${allEngines.join('|')} ...] [--rounds N] [--threads]`);
    process.exit(2);
  }
}
const engines = chosen.length ? chosen : allEngines;

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pct = (x) => `${x.toFixed(2)} %`;

const scenarios = {
  'empty page': [false, async () => {}],
  // Past the start screen; no sound asked for yet.
  'main menu': [true, async () => sleep(8000)],
  'generator sounding 1000 Hz': [
    true,
    async (page) => {
      await sleep(4500);
      await page.press('3');
      await sleep(1000);
      await page.press('UP'); // a key starts the sound
      await sleep(1000);
    },
  ],
  'sweep': [
    true,
    async (page) => {
      await page.click(900, 650);
      await sleep(4500);
      await page.press('1');
      await sleep(500);
      await page.press('ENTER');
      await sleep(3000); // the 2 s pause, then into the sweep (29 s: the 10 s lie inside it)
    },
  ],
};

async function cpuFigure(engine, env, url, site, prepare) {
  const browser = await launchEngine(engine, { env });
  try {
    // A browser just started does work of its own for several seconds.
    await sleep(6000);
    const page = await browser.newPage();
    await page.goto(site ? url : 'about:blank');
    if (site) await page.waitFor(() => window.tonalvia && window.tonalvia.ready, 15000);
    await prepare(page);
    // The whole from the processes' own counts (the threads ended meanwhile are in them), the
    // threads beside it.
    const root = browser.rootPid();
    const [before, threadsBefore, t0] = [cpuSeconds(root), threadSeconds(root), Date.now()];
    await sleep(10000);
    const s = (Date.now() - t0) / 1000;
    const total = (100 * (cpuSeconds(root) - before)) / s;
    const threads = new Map();
    for (const [k, v] of threadSeconds(root)) threads.set(k, (100 * (v - (threadsBefore.get(k) || 0))) / s);
    return { total, threads };
  } finally {
    await browser.close();
  }
}

async function benchEngine(engine) {
  const lines = [];
  const say = (s) => lines.push(s);
  const served = await serveSite();
  const pulse = await startPulse();
  const env = pulse ? pulse.env() : {};
  try {
    // Load to the start screen.
    {
      const browser = await launchEngine(engine, { env });
      const times = [];
      for (let i = 0; i < 5; i++) {
        const page = await browser.newPage({ fresh: true });
        await page.goto(served.url);
        await page.waitFor(() => window.tonalvia && window.tonalvia.firstFrameAt > 0, 15000);
        times.push(await page.evaluate(() => window.tonalvia.firstFrameAt));
        await page.close();
      }
      await browser.close();
      say(`load to start screen: median ${median(times).toFixed(0)} ms (of ${times.map((t) => t.toFixed(0)).join(', ')})`);
    }

    // CPU, alternating the scenarios: the machine's other load moves every figure.
    const figures = {};
    const threads = {};
    for (let round = 0; round < rounds; round++) {
      for (const [name, [site, prepare]] of Object.entries(scenarios)) {
        const { total, threads: t } = await cpuFigure(engine, env, served.url, site, prepare);
        for (const [k, v] of t) ((threads[name] ||= {})[k] ||= []).push(v);
        (figures[name] ||= []).push(total);
      }
    }
    const empty = median(figures['empty page']);
    say(`CPU of all the browser's processes, % of one core (median of ${rounds} x 10 s):`);
    for (const [name, xs] of Object.entries(figures)) {
      const m = median(xs);
      const more = name === 'empty page' ? '' : `  (${(m - empty).toFixed(2)} above the empty page)`;
      say(`  ${name.padEnd(28)} ${pct(m)}${more}   [${xs.map((x) => x.toFixed(2)).join(', ')}]`);
      if (!byThread) continue;
      // A thread missing from a round (started later, or gone) counts 0 there.
      const rows = Object.entries(threads[name])
        .map(([k, ys]) => [k, median([...ys, ...Array(rounds - ys.length).fill(0)])])
        .filter(([, y]) => y >= 0.05)
        .sort((a, b) => b[1] - a[1]);
      for (const [k, y] of rows) say(`      ${pct(y).padStart(7)}  ${k}`);
    }

    // The passes, quiet and busy, with the keys' lateness.
    const expected = referencePass(delivered);
    const hzPerSecond = 17000 / expected.seconds;
    say(`passes (the replay tool's sweep ${expected.seconds.toFixed(3)} s); key lateness as median / max over 25 presses:`);
    const browser = await launchEngine(engine, { env });
    try {
      for (const busyMs of [0, 40, 100, 200]) {
        const page = await browser.newPage({ fresh: true });
        const late = [];
        const during = async (p, ms) => {
          await p.evaluate(() => {
            window.keyAt = [];
            window.addEventListener('keydown', (e) => e.key === 'Shift' && window.keyAt.push(Date.now()), true);
          });
          // Inside the sweep, at random moments against the busy tasks.
          await sleep(2500);
          const sent = [];
          for (let i = 0; i < 25 && 2500 + 1100 * (i + 1) < ms - 1500; i++) {
            await sleep(600 + Math.random() * 500);
            sent.push(Date.now());
            await p.down('Shift');
            await p.up('Shift');
          }
          const seen = await p.evaluate(() => window.keyAt);
          for (let i = 0; i < Math.min(sent.length, seen.length); i++) late.push(seen[i] - sent[i]);
        };
        const run = await sweepPass(page, served.url, pulse, { busyMs, secondVisit: true, expected, during });
        await page.close();
        const m = late.length ? median(late) : NaN;
        const max = late.length ? Math.max(...late) : NaN;
        say(
          `  ${(busyMs ? `${busyMs} ms task every 500 ms` : 'quiet page').padEnd(26)} ${describe(run.heard)}; ` +
            `gap frames ${run.gaps}; key ${m.toFixed(0)} / ${max.toFixed(0)} ms = ` +
            `${((m * hzPerSecond) / 1000).toFixed(1)} / ${((max * hzPerSecond) / 1000).toFixed(1)} Hz (${late.length} keys); ` +
            `isolated: ${run.isolated}`
        );
      }
    } finally {
      await browser.close();
    }
  } catch (e) {
    say(`failed: ${e.stack || e}`);
  } finally {
    await pulse?.stop();
    served.server.close();
  }
  return lines;
}

const results = await Promise.all(engines.map((e) => benchEngine(e)));
engines.forEach((e, i) => {
  console.log(`==== ${e}`);
  for (const l of results[i]) console.log(l);
});
