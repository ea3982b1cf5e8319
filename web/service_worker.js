// Keeps the whole site of one build, so that the page starts with no network after one visit.
// scripts/web_offline.py fills in the build and its files with their SHA-256 when the site is
// put together; a new build is therefore a new worker with a new cache.
//
// Never a mix of two builds: installing fetches every file past the HTTP cache and checks it
// against its hash (a file of another build fails the install, which is tried again at the next
// visit, the old build staying in use); the cache of a build is complete or deleted; a page is
// served only from the cache of the worker that controls it; the new worker takes over only at a
// navigation when no other page of the old build is open, and then deletes the old caches.
'use strict';

const BUILD = '@BUILD@';
const FILES = '@FILES@'; // { path: sha-256 hex }
const CACHE = 'tonalvia-' + BUILD;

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

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((keys) =>
        Promise.all(keys.filter((k) => k.startsWith('tonalvia-') && k !== CACHE).map((k) => caches.delete(k)))
      )
  );
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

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
  return (await cache.match('index.html')) || fetch(event.request);
}

async function respond(event, path) {
  const cache = await caches.open(CACHE);
  return (await cache.match(path)) || fetch(event.request);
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
    event.respondWith(respond(event, path));
  }
});
