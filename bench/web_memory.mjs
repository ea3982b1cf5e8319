// The browser edition's memory on a phone's terms (figures, not a test): the renderer processes'
// resident memory above an empty page, after minutes of the generator's tone (10 by default, in
// real time: a page cannot play faster), and again once a mono and a stereo recording of it
// have been handed to the browser's download.
//
//   ./web.sh && (cd tests/web && npm ci) && node bench/web_memory.mjs [MINUTES]
//
// The renderers are Chromium's processes with --type=renderer below the browser's own; their
// memory is read from /proc/PID/smaps_rollup. TONALVIA_SITE measures another build's site (tests/web/support.mjs).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch, serveSite, sleep } from '../tests/web/support.mjs';

const minutes = Number(process.argv[2] || 10);
if (!(minutes > 0)) {
  console.error('usage: node bench/web_memory.mjs [MINUTES]  (minutes of tone, more than 0)');
  process.exit(2);
}

function descendants(pid) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const walk = (p) => {
    for (const c of children.get(p) || []) {
      all.push(c);
      walk(c);
    }
  };
  walk(pid);
  return all;
}

// The renderer processes' memory in MiB: proportional (PSS: each shared page divided among the
// processes that map it, so that the sum over processes is what they hold together) and private.
function renderers(browser) {
  const m = { pss: 0, private: 0, processes: 0 };
  for (const p of descendants(browser.process().pid)) {
    try {
      if (!fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const rollup = fs.readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const kb = (field) => Number((new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup) || [0, 0])[1]);
      m.pss += kb('Pss') / 1024;
      m.private += (kb('Private_Clean') + kb('Private_Dirty')) / 1024;
      m.processes++;
    } catch {
      // gone meanwhile
    }
  }
  return m;
}

const mib = (x) => `${x.toFixed(1)} MiB`;
let base = null;
const above = (m) => `${mib(m.pss - base.pss)} (private ${mib(m.private - base.private)})`;

async function main() {
  const served = await serveSite();
  const { browser, close } = await launch();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-downloads-'));
  try {
    const empty = await browser.newPage();
    await empty.goto('about:blank');
    await sleep(3000);
    base = renderers(browser);
    console.log(`renderers with an empty page: ${mib(base.pss)} (private ${mib(base.private)}), ${base.processes} processes`);

    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.setViewport({ width: 1000, height: 700 });
    await page.goto(served.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
    await page.mouse.click(900, 650);
    await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
    await sleep(4500); // the start screen
    await page.keyboard.press('3'); // the generator
    await sleep(500);
    await page.keyboard.press('ArrowUp'); // its tone sounds until ESC
    const t0 = Date.now();
    while (Date.now() - t0 < minutes * 60000) {
      await sleep(Math.min(30000, minutes * 60000 - (Date.now() - t0)));
      const m = (Date.now() - t0) / 60000;
      console.log(`  ${m.toFixed(1)} min of tone: renderers ${above(renderers(browser))} above it`);
    }
    await page.keyboard.press('Escape');
    await sleep(1000);
    const toned = renderers(browser);
    // As the page's button hands a recording over: a link to its Blob, clicked.
    const handedOver = await page.evaluate(async () => {
      const sizes = [];
      for (const kind of ['mono', 'stereo']) {
        const blob = await window.tonalvia.recording(kind);
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = `memory-${kind}.wav`;
        document.body.appendChild(a);
        a.click();
        a.remove();
        sizes.push(blob.size);
      }
      return sizes;
    });
    await sleep(10000);
    const recorded = renderers(browser);
    // What is garbage by now goes, as memory pressure on a phone would have it go.
    await cdp.send('HeapProfiler.collectGarbage');
    await sleep(2000);
    const collected = renderers(browser);
    console.log(`after ${minutes} min of tone: renderers ${above(toned)} above the empty page`);
    console.log(
      `after both recordings (${handedOver.map((b) => mib(b / 1048576)).join(' and ')}) were handed over: ` +
        `renderers ${above(recorded)} above the empty page, ${above(collected)} once the page's garbage ` +
        `was collected (${collected.processes} processes); goal: under 100 MiB`
    );
  } finally {
    await close();
    served.server.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
