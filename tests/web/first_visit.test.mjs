// The first visit downloads each file of the site once: the service worker's install takes what
// the page fetched before it from the browser's cache and fetches the program itself, and the
// page, reloaded once into it, takes everything from it (the worklet at the first click too).
// Counted at the server, for a static host that sends no caching headers and for one that sends
// an ETag and `no-cache` (as scripts/web_serve.py does), neither of them isolating the page.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { browserForTests, site } from './support.mjs';
import { countingServer, siteFiles } from './counting_server.mjs';

const rig = browserForTests();

for (const caching of ['none', 'etag']) {
  test(`a first visit fetches each file once (caching headers: ${caching})`, async () => {
    const server = await countingServer(site, { etag: caching === 'etag' });
    const context = await rig.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.setViewport({ width: 1000, height: 700 });
      await page.goto(server.url, { waitUntil: 'load' });
      await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
      await page.waitForFunction(() => window.tonalvia.offline === 'ready', { timeout: 15000 });
      await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 5000 });
      // The first click starts the sound: the worklet arrives now, from the service worker.
      await page.mouse.click(900, 650);
      await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
      await page.waitForFunction(() => window.tonalvia.framesDrawn > 0);
      const counts = Object.fromEntries(server.counts);
      const expected = Object.fromEntries(siteFiles(site).map((f) => [f, 1]));
      assert.deepEqual(counts, expected);
    } finally {
      await context.close();
      await server.close();
    }
  });
}
