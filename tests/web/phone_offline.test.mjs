// Offline and installable: after one visit the site starts with no network at all, Chromium finds
// nothing wrong with its manifest and calls it installable, a new build replaces the kept one at a
// later visit and never mixes with it, and a worker that cannot install leaves the page working.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { serve, launch, phonePage, ready, root, siteDir, PORTRAIT } from './phone_support.mjs';

let chromium;
before(async () => {
  chromium = await launch();
});
after(async () => {
  await chromium?.close();
});

// A copy of the site to change; `mark` changes index.html and makes it a new build.
function copySite(mark) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tonalvia-site-'));
  fs.cpSync(siteDir, dir, { recursive: true });
  if (mark) {
    const index = path.join(dir, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('</body>', `<!-- ${mark} -->\n</body>`));
    execFileSync('python3', [path.join(root, 'scripts/web_offline.py'), dir], { stdio: 'ignore' });
  }
  return dir;
}

async function visit(context, url) {
  const page = await phonePage(context, PORTRAIT);
  await page.goto(url);
  await ready(page);
  return page;
}

// Polls from here rather than waiting inside the page: a visit that takes over reloads through a
// page of its own, and the isolated page that follows is a new process the wait would not follow.
async function until(page, f, arg, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    // An evaluation in a page being replaced may never answer: it counts as not yet.
    const timeout = new Promise((r) => setTimeout(() => r(false), 2000));
    const ok = await Promise.race([page.evaluate(f, arg).catch(() => false), timeout]);
    if (ok) return;
    if (Date.now() > end) throw new Error(`not so after ${timeoutMs} ms: ${f}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

const keptBuilds = (page) => page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('tonalvia-')));
const buildOf = (dir) => /const BUILD = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(dir, 'service_worker.js'), 'utf8'))[1];

test('after one visit the site starts with the server gone; the manifest is clean and installable', async () => {
  const site = await serve();
  // The launch's own profile: Chromium installs nothing from an incognito context.
  const context = chromium.browser.defaultBrowserContext();
  const page = await visit(context, site.url());
  await page.waitForFunction(() => window.tonalvia.offline === 'ready', { timeout: 15000 });

  const manifest = await page.cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  assert.equal(parsed.display, 'standalone');
  assert.deepEqual(
    parsed.icons.map((i) => `${i.sizes} ${i.purpose}`),
    ['192x192 any', '512x512 any', '192x192 maskable', '512x512 maskable']
  );
  const { installabilityErrors } = await page.cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  for (const size of [192, 512]) {
    const png = fs.readFileSync(path.join(siteDir, `icon-${size}.png`));
    assert.equal(png.readUInt32BE(16), size, `icon-${size}.png is ${size} wide`);
    assert.equal(png.readUInt32BE(20), size);
  }
  await page.close();

  await site.stop();
  const offline = await visit(context, site.url('?ear=left'));
  assert.equal(await offline.$eval('#ear-name', (e) => e.textContent), 'Ton auf: linkes Ohr');
  await offline.waitForFunction(() => window.tonalvia.framesDrawn > 0);
  await offline.close();
});

test('a new build replaces the kept one at a later visit, as a whole', async () => {
  const a = copySite('');
  const b = copySite('build B');
  const site = await serve(a);
  const context = await chromium.browser.createBrowserContext();
  // A step that fails must still stop the server: an open one keeps the file's process alive.
  try {
    const page = await visit(context, site.url());
    await page.waitForFunction(() => window.tonalvia.offline === 'ready', { timeout: 15000 });
    assert.deepEqual(await keptBuilds(page), ['tonalvia-' + buildOf(a)]);

    site.dir = b;
    // This visit still runs build A throughout; it finds build B and keeps it beside A. (A visit,
    // not Page.reload: headless Chromium reloads an isolated page past its service worker.)
    await page.goto(site.url());
    await ready(page);
    assert.ok(!(await page.content()).includes('build B'));
    await page.waitForFunction(
      async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
      { timeout: 15000 }
    );
    assert.deepEqual((await keptBuilds(page)).sort(), ['tonalvia-' + buildOf(a), 'tonalvia-' + buildOf(b)].sort());

    // The next visit is build B's alone, and A is gone.
    await page.goto(site.url());
    await until(page, () => window.tonalvia && window.tonalvia.ready);
    await until(page, () => document.documentElement.innerHTML.includes('build B'));
    await until(
      page,
      async (want) => JSON.stringify(await caches.keys()) === JSON.stringify([want]),
      'tonalvia-' + buildOf(b)
    );
  } finally {
    await site.stop();
    await context.close();
    fs.rmSync(a, { recursive: true, force: true });
    fs.rmSync(b, { recursive: true, force: true });
  }
});

test('bad input: a worker that cannot install (a file not of its build) leaves the page working online', async () => {
  const broken = copySite('');
  // Changed after the worker was made: its hash no longer matches.
  fs.appendFileSync(path.join(broken, 'phone.css'), '\n/* not of this build */\n');
  const site = await serve(broken);
  const context = await chromium.browser.createBrowserContext();
  const page = await visit(context, site.url());
  await page.waitForFunction(() => window.tonalvia.offline === 'failed', { timeout: 15000 });
  assert.deepEqual(await keptBuilds(page), []);
  await page.waitForFunction(() => window.tonalvia.framesDrawn > 0);
  await site.stop();
  await context.close();
  fs.rmSync(broken, { recursive: true, force: true });
});
