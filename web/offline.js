// Offline, installable and cross-origin isolated: the service worker (service_worker.js, made for
// each build by scripts/web_offline.py) keeps the whole site, so that after one visit the page
// starts with no network, and it serves the site with the headers that isolate the page
// (Cross-Origin-Opener-Policy, Cross-Origin-Embedder-Policy), so that from the second visit on
// the program's worker and the audio worklet share memory even on a static host that sends no
// such headers. The first visit downloads each file once: the page registers the service worker
// only once the program has started, the worker takes what the page fetched from the browser's
// cache, and then serves this page what it loads later; its sound goes over a message port
// between the program's worker and the worklet, which is just as independent of the page's
// thread. Where there is no service worker (an insecure address, a browser without it, an
// install that fails), the page works online, its sound over that port.
import { api } from './face.js';
import { $ } from './notes.js';
import { BUILD } from './build.js';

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

// Once the program has started (web/main.js): registers the service worker, which keeps what the
// page has fetched by then.
export function keepOffline() {
  if (!navigator.serviceWorker || !window.isSecureContext) return;
  const sw = navigator.serviceWorker;
  // The service worker asks each open page its build before it deletes the cache of any.
  sw.addEventListener('message', (e) => {
    if (e.data === 'build?' && e.ports[0]) e.ports[0].postMessage(BUILD);
  });
  sw.startMessages();
  if (sw.controller) sw.controller.postMessage('prune');
  const firstVisit = !sw.controller;
  sw.register('service_worker.js').then(
    (reg) => {
      if (reg.active) api.offline = 'ready';
      if (reg.installing) watch(reg.installing);
      reg.addEventListener('updatefound', () => watch(reg.installing));
      // A page no service worker serves yet is served by this build's once it is there.
      if (firstVisit) sw.ready.then((r) => r.active && r.active.postMessage({ type: 'claim', build: BUILD }));
    },
    () => {
      api.offline = 'failed';
    }
  );
}
