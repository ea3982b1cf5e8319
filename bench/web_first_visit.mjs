// Benchmark (figures, not a test): a visit over a slow link, 1.6 Mbit/s each way with 150 ms round
// trips (Chromium's network emulation, for the page and for its service worker), in Debian's
// headless Chromium, from a static server that sends an ETag and `no-cache` (as
// scripts/web_serve.py does) and counts what it serves:
//   cold: an empty profile; the time from the navigation to the start screen, to the service
//         worker's install being complete (offline), and the bytes and requests served;
//   warm: the next visit in that profile, the service worker in control.
//
//   node bench/web_first_visit.mjs        (TONALVIA_SITE=DIR for another build of the site)
//
// Needs the site (./web.sh) and the browser tests' modules (tests/web/run.sh, or npm ci there).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
if (!fs.existsSync(path.join(root, 'tests/web/node_modules/puppeteer-core'))) {
  console.error('bench/web_first_visit.mjs: run `npm ci` in tests/web first (tests/web/run.sh does)');
  process.exit(2);
}
const { launch, site } = await import('../tests/web/support.mjs');
const { countingServer, siteFiles } = await import('../tests/web/counting_server.mjs');
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`bench/web_first_visit.mjs: no site in ${site} (./web.sh builds it)`);
  process.exit(2);
}

const LINK = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8 };
const ROUNDS = 3;

async function slow(session) {
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', LINK);
}

// Polled from here: a page that reloads itself replaces the one a wait inside it would watch.
async function until(page, f, timeoutMs = 60000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const timeout = new Promise((r) => setTimeout(() => r(false), 2000));
    if (await Promise.race([page.evaluate(f).catch(() => false), timeout])) return Date.now();
    if (Date.now() > end) throw new Error(`not so after ${timeoutMs} ms: ${f}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function visit(context, url) {
  const page = await context.newPage();
  await slow(await page.createCDPSession());
  const start = Date.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const shown = (await until(page, () => window.tonalvia && window.tonalvia.firstFrameAt > 0)) - start;
  return { page, start, shown };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => `${(n / 1000).toFixed(0)} KB`;

async function main() {
  const siteBytes = siteFiles(site).reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
  console.log(`site ${site}: ${siteFiles(site).length} files, ${kb(siteBytes)}; link 1.6 Mbit/s, 150 ms round trips`);
  const { browser, close } = await launch();
  // The service worker's own fetches go over the same slow link.
  browser.on('targetcreated', (t) => {
    if (t.type() === 'service_worker') t.createCDPSession().then(slow, () => {});
  });
  const rows = { coldShown: [], coldOffline: [], coldBytes: [], coldRequests: [], warmShown: [], warmBytes: [] };
  try {
    for (let r = 0; r < ROUNDS; r++) {
      const server = await countingServer(site, { etag: true });
      const context = await browser.createBrowserContext();
      const cold = await visit(context, server.url);
      const offline = (await until(cold.page, () => window.tonalvia && window.tonalvia.offline === 'ready')) - cold.start;
      rows.coldShown.push(cold.shown);
      rows.coldOffline.push(offline);
      rows.coldBytes.push(server.bytes());
      rows.coldRequests.push([...server.counts.values()].reduce((a, b) => a + b, 0));
      await cold.page.close();
      const before = server.bytes();
      const warm = await visit(context, server.url);
      rows.warmShown.push(warm.shown);
      rows.warmBytes.push(server.bytes() - before);
      await context.close();
      await server.close();
      console.log(
        `  round ${r + 1}: cold start screen ${cold.shown} ms, offline ${offline} ms, ${kb(rows.coldBytes[r])} in ` +
          `${rows.coldRequests[r]} requests; warm start screen ${warm.shown} ms, ${kb(rows.warmBytes[r])}`
      );
    }
  } finally {
    await close();
  }
  console.log(
    `median: cold start screen ${median(rows.coldShown)} ms, offline after ${median(rows.coldOffline)} ms, ` +
      `${kb(median(rows.coldBytes))} served in ${median(rows.coldRequests)} requests; ` +
      `warm start screen ${median(rows.warmShown)} ms, ${kb(median(rows.warmBytes))} served`
  );
}

await main();
