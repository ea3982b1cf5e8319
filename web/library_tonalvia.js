// The host's calls into the page (src/host/web/web_host.cpp declares them). Each instance of the
// program gets its page side as Module.tonalvia (web/tonalvia.js), so a restarted program never
// talks to the glue of the one before.
mergeInto(LibraryManager.library, {
  tonalvia_js_attach: function (pixels, colours, version) {
    return Module.tonalvia.attach(pixels, colours, version);
  },

  // How far ahead of the worklet the synthesiser renders, in milliseconds, as the way to the
  // worklet needs it; 0 for the host's own.
  tonalvia_js_lead_ms: function () {
    return Module.tonalvia.leadMs();
  },

  // How far past the frame it reported a worklet run's first sound goes, in milliseconds; 0 for
  // the host's own.
  tonalvia_js_start_ms: function () {
    return Module.tonalvia.startMs();
  },

  tonalvia_js_sleep__deps: ['$Asyncify'],
  tonalvia_js_sleep: function (ms, wakeOnSound) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.tonalvia.sleep(ms, wakeOnSound !== 0, wakeUp);
    });
  },

  // Called for every tone a sweep queues: the answer goes straight into the program's memory,
  // with no object made for it.
  tonalvia_js_report: function (out, wanted) {
    Module.tonalvia.report(wanted !== 0, HEAPF64, out >> 3);
  },

  tonalvia_js_feed: function (samples, frames, workletFrame, generation, open) {
    // A view of the synthesiser's buffer, which it uses again: the bridge copies it where it
    // goes (the shared ring, or a block of its own for a port), and keeps no reference.
    var data = samples ? HEAPF32.subarray(samples >> 2, (samples >> 2) + frames) : null;
    Module.tonalvia.feed(data, frames, workletFrame, generation, open !== 0);
  },

  tonalvia_js_screen_changed: function () {
    Module.tonalvia.screenChanged();
  },

  tonalvia_js_started: function () {
    Module.tonalvia.started();
  },

  // The settings file: -1 when the page has none to give.
  tonalvia_js_settings_size: function () {
    var b = Module.tonalvia.settings();
    return b ? b.length : -1;
  },
  tonalvia_js_settings_read: function (out) {
    HEAPU8.set(Module.tonalvia.settings(), out);
  },
  tonalvia_js_settings_replace: function (bytes, size) {
    return Module.tonalvia.replaceSettings(HEAPU8.slice(bytes, bytes + size));
  },

  // A finished test's line of the results table (UTF-8), for the page to keep.
  tonalvia_js_result: function (line) {
    Module.tonalvia.result(UTF8ToString(line));
  },

  tonalvia_js_ended: function (status, stoppedByHost) {
    Module.tonalvia.ended(status, stoppedByHost !== 0);
  },
});
