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
    // The program's worker too, so that a page can tell which build's worker it was given.
    fs.appendFileSync(path.join(dir, 'bridge.js'), `// ${mark}\n`);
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

// Every step of the next test within its time, whatever the page does: one that never answers
// fails the test instead of holding its file.
function within(ms, promise, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: not done after ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('a page open while a new build takes over keeps its own build until it is reloaded', async () => {
  const a = copySite('');
  const b = copySite('build B');
  const buildA = buildOf(a);
  const site = await serve(a);
  const context = await chromium.browser.createBrowserContext();
  try {
    const first = await within(25000, visit(context, site.url()), 'the first tab');
    await first.waitForFunction(() => window.tonalvia.offline === 'ready', { timeout: 15000 });

    // A second tab finds build B; with the first tab open it only keeps it (no reload into it).
    site.dir = b;
    const second = await within(10000, phonePage(context, PORTRAIT), 'the second tab');
    await within(25000, second.goto(site.url()), 'the second tab\'s visit');
    await ready(second);
    await second.waitForFunction(
      async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
      { timeout: 15000 }
    );
    // Build B takes over all the same (as a browser may, or a tab that miscounts the others did):
    // from now on build B's worker serves the first tab too.
    await within(
      10000,
      second.evaluate(async () => {
        const reg = await navigator.serviceWorker.getRegistration();
        const w = reg.waiting;
        w.postMessage('take-over');
        await new Promise((r) => {
          if (w.state === 'activated') r();
          w.addEventListener('statechange', () => w.state === 'activated' && r());
        });
      }),
      'the takeover'
    );
    await within(25000, second.goto(site.url()), 'the second tab\'s visit of build B');
    await until(second, () => document.documentElement.innerHTML.includes('build B') && window.tonalvia.ready);
    assert.ok((await keptBuilds(second)).includes('tonalvia-' + buildA), 'build A is kept while its page is open');

    // The first tab starts its program afresh: its worker and WebAssembly are still build A's,
    // from build A's files.
    const loaded = [];
    first.on('response', (r) =>
      loaded.push(
        r.text().then(
          (body) => [r.url(), r.status(), body.includes('build B')],
          () => [r.url(), r.status(), false]
        )
      )
    );
    await within(5000, first.bringToFront(), 'the first tab in front');
    assert.ok(!(await first.content()).includes('build B'));
    const drawn = await first.evaluate(() => window.tonalvia.framesDrawn);
    // The control's own click: a tap would wait for the panel to scroll into view.
    await within(5000, first.$eval('#reset', (r) => r.click()), 'the reset');
    await until(
      first,
      (n) => window.tonalvia.ready && window.tonalvia.framesDrawn > n && !document.querySelector('.failed'),
      drawn
    );
    await until(first, () => window.tonalvia.ready);
    const seen = await within(5000, Promise.all(loaded), 'the first tab\'s responses');
    const program = seen.filter(([u]) => /bridge\.js|tonalvia-program|worklet\.js/.test(u));
    assert.ok(program.some(([u]) => /bridge\.js/.test(u)), JSON.stringify(seen));
    for (const [u, status, ofB] of program) {
      assert.ok(u.endsWith(`?build=${buildA}`), u);
      assert.equal(status, 200, u);
      assert.ok(!ofB, `${u} is build B's`);
    }
    await within(5000, first.close(), 'closing the first tab');

    // Once no page of build A is open, the next start of a page lets its cache go.
    await within(25000, second.goto(site.url()), 'the last visit');
    await until(
      second,
      async (want) => JSON.stringify(await caches.keys()) === JSON.stringify([want]),
      'tonalvia-' + buildOf(b)
    );
  } finally {
    await site.stop();
    await within(10000, context.close(), 'closing the context').catch(() => {});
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
