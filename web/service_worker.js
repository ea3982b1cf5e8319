// Keeps the whole site of one build, so that the page starts with no network after one visit,
// and serves it cross-origin isolated. scripts/web_offline.py fills in the build and its files
// with their SHA-256 when the site is put together; a new build is therefore a new worker with a
// new cache.
//
// Never a mix of two builds: installing fetches every file past the HTTP cache and checks it
// against its hash (a file of another build fails the install, which is tried again at the next
// visit, the old build staying in use); the cache of a build is complete or deleted; a page is
// served only from the cache of the worker that controls it, and what a page loads after its
// start names the build it started with (?build=...), which is served from that build's cache,
// never from another: so the cache of the build before stays until the one after it is replaced
// in turn. The new worker takes over only at a navigation when no other page is open.
//
// Every response gets the headers that isolate the page (the program's worker and the audio
// worklet share memory only there): a static host need not send them.
'use strict';

const BUILD = '@BUILD@';
const FILES = '@FILES@'; // { path: sha-256 hex }
const PREFIX = 'tonalvia-';
const CACHE = PREFIX + BUILD;
// Which build was active before this one, kept in a cache of its own.
const META = 'tonalvia:meta';

const ISOLATING = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

function hex(buf) {
  return Array.from(new Uint8Array(buf), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function install() {
  const cache = await caches.open(CACHE);
  try {
    const fetched = await Promise.all(
      Object.keys(FILES).map(async (path) => {
        const response = await fetch(new Request(path, { cache: 'reload' }));
        if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
        const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
        if (digest !== FILES[path]) throw new Error(`${path}: not the file of build ${BUILD}`);
        return [path, response];
      })
    );
    for (const [path, response] of fetched) await cache.put(path, response);
  } catch (err) {
    await caches.delete(CACHE);
    throw err;
  }
}

self.addEventListener('install', (event) => event.waitUntil(install()));

// The build before this one keeps its cache (a page of it may still be open); every older goes.
async function activate() {
  const meta = await caches.open(META);
  const last = await meta.match('active');
  const before = last ? await last.text() : '';
  const keep = new Set([CACHE, before === CACHE ? '' : before]);
  const keys = await caches.keys();
  await Promise.all(keys.filter((k) => k.startsWith(PREFIX) && !keep.has(k)).map((k) => caches.delete(k)));
  if (before !== CACHE) {
    await meta.put('before', new Response(before));
    await meta.put('active', new Response(CACHE));
  }
}

self.addEventListener('activate', (event) => event.waitUntil(activate()));

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

function isolated(response) {
  if (!response || response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [k, v] of Object.entries(ISOLATING)) headers.set(k, v);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

// The page of a navigation, or a reload into the waiting build when this page is the only one.
let askedToTakeOver = null; // once per waiting worker: a reload that did not take over never loops
async function navigate(event) {
  const waiting = self.registration.waiting;
  if (waiting && waiting !== askedToTakeOver) {
    const open = await self.clients.matchAll({ type: 'window' });
    if (open.length <= 1) {
      askedToTakeOver = waiting;
      waiting.postMessage('take-over');
      return new Response('', { headers: { Refresh: '0', 'Cache-Control': 'no-store' } });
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
