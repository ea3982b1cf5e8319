// Keeps the whole site of one build, so that the page starts with no network after one visit,
// and serves it cross-origin isolated. scripts/web_offline.py fills in the build and its files
// with their SHA-256 when the site is put together; a new build is therefore a new worker with a
// new cache.
//
// Each file is downloaded once: installing takes what the page has fetched so far from the
// browser's HTTP cache (under the name the page fetched it by), and goes to the network only for
// what the page has not fetched (the page of a first visit waits for this worker before it loads
// the program), or for a kept copy that is not this build's.
//
// Never a mix of two builds: installing checks every file against its hash (a file of another
// build from the network fails the install, which is tried again at the next visit, the old
// build staying in use); the cache of a build is complete or deleted; a page is
// served only from the cache of the worker that controls it, and what a page loads after its
// start names the build it started with (?build=...), which is served from that build's cache,
// never from another: so the cache of an older build stays while a page of it is open. The new worker takes over only at a navigation when no other page is open.
//
// Every response gets the headers that isolate the page (the program's worker and the audio
// worklet share memory only there): a static host need not send them.
'use strict';

const BUILD = '@BUILD@';
const FILES = '@FILES@'; // { path: sha-256 hex }
const PREFIX = 'tonalvia-';
const CACHE = PREFIX + BUILD;

const ISOLATING = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

function hex(buf) {
  return Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, '0')).join('');
}

function checked(path, response) {
  if (!response || !response.ok) return null;
  return response
    .clone()
    .arrayBuffer()
    .then((bytes) => crypto.subtle.digest('SHA-256', bytes))
    .then((digest) => (hex(digest) === FILES[path] ? response : null));
}

// One file of this build: the page's copy in the HTTP cache if it is this build's, else the
// network's, past the HTTP cache.
async function fetchOnce(path) {
  const names = [`${path}?build=${encodeURIComponent(BUILD)}`, path];
  if (path === 'index.html') names.push('./');
  for (const name of names) {
    // only-if-cached never goes to the network: a name the page did not fetch costs nothing.
    const kept = await fetch(new Request(name, { cache: 'only-if-cached', mode: 'same-origin' })).catch(() => null);
    const response = await checked(path, kept);
    if (response) return response;
  }
  const response = await fetch(new Request(path, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  if (!(await checked(path, response))) throw new Error(`${path}: not the file of build ${BUILD}`);
  return response;
}

async function install() {
  const cache = await caches.open(CACHE);
  try {
    const fetched = await Promise.all(Object.keys(FILES).map(async (path) => [path, await fetchOnce(path)]));
    for (const [path, response] of fetched) await cache.put(path, response);
  } catch (err) {
    await caches.delete(CACHE);
    throw err;
  }
}

self.addEventListener('install', (event) => event.waitUntil(install()));

// Each open page names its build when asked; the caches of builds no page names go. A page that
// does not answer in time may be of any build: then nothing goes this time.
function buildOf(client) {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => resolve(null), 1000);
    channel.port1.onmessage = (e) => {
      clearTimeout(timer);
      resolve(String(e.data));
    };
    client.postMessage('build?', [channel.port2]);
  });
}

async function prune() {
  const open = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  const builds = await Promise.all(open.map(buildOf));
  if (builds.includes(null)) return;
  const used = new Set(builds.map((b) => PREFIX + b));
  const keys = await caches.keys();
  await Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE && !used.has(k)).map((k) => caches.delete(k)));
}

self.addEventListener('activate', (event) => event.waitUntil(prune()));

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
  else if (event.data === 'prune') event.waitUntil(prune());
});

function isolated(response) {
  if (!response || response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [k, v] of Object.entries(ISOLATING)) headers.set(k, v);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

// The page of a navigation, or a reload into the waiting build when this page is the only one.
// The reload waits until the new build is in control: it takes over only once this worker has
// answered this navigation, and a reload at once would come back here and be served the old build
// (and a page of the old build that the new one takes over while it loads would mix the two).
// The Refresh header reloads all the same should the new build never come.
const TAKE_OVER_PAGE = `<!doctype html><meta charset="utf-8"><script>
(async () => {
  const reg = await navigator.serviceWorker.getRegistration();
  const w = reg && reg.waiting;
  if (!w) return location.reload();
  w.addEventListener('statechange', () => (w.state === 'activated' || w.state === 'redundant') && location.reload());
})();
</script>`;
let askedToTakeOver = null; // once per waiting worker: a reload that did not take over never loops
async function navigate(event) {
  const waiting = self.registration.waiting;
  if (waiting && waiting !== askedToTakeOver) {
    const open = await self.clients.matchAll({ type: 'window' });
    if (open.length <= 1) {
      askedToTakeOver = waiting;
      waiting.postMessage('take-over');
      return new Response(TAKE_OVER_PAGE, {
        headers: { 'Content-Type': 'text/html; charset=utf-8', Refresh: '5', 'Cache-Control': 'no-store' },
      });
    }
  }
  const cache = await caches.open(CACHE);
  return isolated((await cache.match('index.html')) || (await fetch(event.request)));
}

async function respond(event, path, build) {
  if (build && build !== BUILD) {
    // A page of another build: its own files, or none (never this build's in their place).
    const theirs = (await caches.has(PREFIX + build)) ? await caches.open(PREFIX + build) : null;
    const kept = theirs && (await theirs.match(path));
    if (kept) return isolated(kept);
    return new Response(`${path}: build ${build} is no longer kept`, { status: 410, headers: ISOLATING });
  }
  const cache = await caches.open(CACHE);
  return isolated((await cache.match(path)) || (await fetch(event.request)));
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const path = url.pathname.slice(scope.pathname.length);
  if (request.mode === 'navigate' && (path === '' || path === 'index.html')) {
    event.respondWith(navigate(event));
  } else if (Object.prototype.hasOwnProperty.call(FILES, path)) {
    event.respondWith(respond(event, path, url.searchParams.get('build')));
  }
});
