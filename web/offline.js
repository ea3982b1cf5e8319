// Offline and installable: the service worker (service_worker.js, made for each build by
// scripts/web_offline.py) keeps the whole site, so that after one visit the page starts with no
// network. Where it cannot (an insecure address, a browser without it, an install that fails),
// the page works online as before.
'use strict';

(function () {
  const api = window.tonalvia || {};
  api.offline = 'none'; // 'none', 'installing', 'ready' (the site is kept), 'failed'
  if (!('serviceWorker' in navigator) || !window.isSecureContext) return;

  const note = document.createElement('p');
  note.id = 'update-note';
  note.className = 'note';
  note.hidden = true;

  function watch(worker) {
    if (api.offline !== 'ready') api.offline = 'installing';
    worker.addEventListener('statechange', () => {
      if (worker.state === 'activated') api.offline = 'ready';
      else if (worker.state === 'redundant' && api.offline === 'installing') api.offline = 'failed';
      else if (worker.state === 'installed' && navigator.serviceWorker.controller) {
        // A new build is kept now; it starts at the next visit, never in the middle of this one.
        note.textContent = 'Eine neue Fassung von Tonalvia ist geladen: Sie gilt ab dem nächsten Start.';
        note.hidden = false;
        const side = document.getElementById('side');
        if (side && !note.parentNode) side.querySelector('h1').after(note);
      }
    });
  }

  window.addEventListener('load', () => {
    navigator.serviceWorker
      .register('service_worker.js')
      .then((reg) => {
        if (reg.active) api.offline = 'ready';
        if (reg.installing) watch(reg.installing);
        reg.addEventListener('updatefound', () => watch(reg.installing));
      })
      .catch(() => {
        api.offline = 'failed';
      });
  });
})();
