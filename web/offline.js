// Offline, installable and cross-origin isolated: the service worker (service_worker.js, made for
// each build by scripts/web_offline.py) keeps the whole site, so that after one visit the page
// starts with no network, and it serves the site with the headers that isolate the page
// (Cross-Origin-Opener-Policy, Cross-Origin-Embedder-Policy), so that the program's worker and the
// audio worklet can share memory even on a static host that sends no such headers. The first
// visit is not served by it yet: once it is in control the page reloads itself, once, before the
// program starts, and says so. That costs no second download: the worker's install takes what
// the page fetched before it from the browser's cache, and fetches the program itself. Where there is no service worker (an insecure address, a browser
// without it, an install that fails), the page works online, its sound over a message port.
import { api } from './face.js';
import { $ } from './notes.js';
import { BUILD } from './build.js';

const RELOADED_KEY = 'tonalvia:isolating';
// How long a first visit waits for the service worker before it starts without it. The worker
// downloads the program meanwhile (the page does not: each file comes once), which takes some
// seconds on a slow link; a worker that fails says so at once.
const WAIT_FOR_WORKER_MS = 15000;

const updateNote = document.createElement('p');
updateNote.id = 'update-note';
updateNote.className = 'note';
updateNote.hidden = true;

function showNote(text) {
  updateNote.textContent = text;
  updateNote.hidden = false;
  if (!updateNote.parentNode) $('side').querySelector('h1').after(updateNote);
}

function watch(worker) {
  if (api.offline !== 'ready') api.offline = 'installing';
  worker.addEventListener('statechange', () => {
    if (worker.state === 'activated') api.offline = 'ready';
    else if (worker.state === 'redundant' && api.offline === 'installing') api.offline = 'failed';
    else if (worker.state === 'installed' && navigator.serviceWorker.controller) {
      // A new build is kept now; it starts at the next visit, never in the middle of this one.
      showNote('Eine neue Fassung von Tonalvia ist geladen: Sie gilt ab dem nächsten Start.');
    }
  });
}

function reloadedOnce() {
  try {
    return window.sessionStorage.getItem(RELOADED_KEY) === '1';
  } catch (e) {
    return true; // no storage to remember a reload in: never reload, never loop
  }
}

function markReload() {
  try {
    window.sessionStorage.setItem(RELOADED_KEY, '1');
    return true;
  } catch (e) {
    return false;
  }
}

// Resolves once the program may start; on a first visit that isolates itself the page reloads
// instead.
export async function prepareOffline() {
  if (!navigator.serviceWorker || !window.isSecureContext) return undefined;
  const sw = navigator.serviceWorker;
  const firstVisit = !(await sw.getRegistration().catch(() => null));
  // The service worker asks each open page its build before it deletes the cache of any.
  sw.addEventListener('message', (e) => {
    if (e.data === 'build?' && e.ports[0]) e.ports[0].postMessage(BUILD);
  });
  sw.startMessages();
  if (sw.controller) sw.controller.postMessage('prune');
  const registered = sw.register('service_worker.js').then(
    (reg) => {
      if (reg.active) api.offline = 'ready';
      if (reg.installing) watch(reg.installing);
      reg.addEventListener('updatefound', () => watch(reg.installing));
      return reg;
    },
    () => {
      api.offline = 'failed';
      return null;
    }
  );
  if (window.crossOriginIsolated) {
    if (reloadedOnce()) {
      window.sessionStorage.removeItem(RELOADED_KEY);
      showNote(
        'Tonalvia hat sich beim ersten Besuch einmal neu geladen: So spielt der Ton unabhängig davon, ' +
          'was die Seite sonst zu tun hat.'
      );
    }
    return undefined;
  }
  if (reloadedOnce()) return undefined; // tried once: the browser does not isolate here
  // Only the first visit, whose service worker is new, reloads: a page that is not isolated
  // although a service worker was there before (a reload past it) goes on as it is.
  if (!firstVisit) return undefined;
  const inControl = registered.then(
    (reg) =>
      reg &&
      new Promise((resolve) => {
        sw.ready.then(() => resolve(true));
        const w = reg.installing;
        if (w) w.addEventListener('statechange', () => w.state === 'redundant' && resolve(false));
      })
  );
  const late = new Promise((resolve) => setTimeout(() => resolve(false), WAIT_FOR_WORKER_MS));
  return Promise.race([inControl, late]).then((ready) => {
    if (!ready || !markReload()) return undefined;
    window.location.reload();
    // A page the reload does not replace (one the browser loaded past its service worker) goes
    // on as it is after a while.
    return new Promise((resolve) => setTimeout(resolve, 4000));
  });
}
