// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// The busy-page passes of Firefox and WebKit, under the stage's parallel load, fail now and then
// for reasons outside the page, each found by measurement (nothing the page can time, wait for or
// send gets past them):
// - WebKit: WebKitGTK runs the page's main thread at realtime priority (SCHED_RR, priority 5)
//   from when its audio starts (the tests run as root, where WebKit's request succeeds; whether a
//   desktop grants it to a visitor's browser through RealtimeKit was not tried here). A
//   100 ms task of the page's then holds a core at that priority, and on a loaded machine the
//   program's worker, at normal priority, waits behind it: its 20 ms waits for the ring ended
//   70 to 120 ms later, each at the end of a task of the page's, and the worklet ran dry for
//   1803 to 5142 frames. A timer, a blocking Atomics.wait and a message all waited alike, and
//   the same pass with that thread set back to normal priority by hand (chrt -o) was clean.
//   Eight of fifteen cores loaded: 3 of 3 passes failed with gaps of 1291 to 3211 frames; with
//   the thread at normal priority 2 of 3 were clean, the third had one gap of 523 frames.
// - Firefox: the sound server logged "Implicit underrun" of the page's stream during each pass
//   whose sink heard a silence the worklet had played whole (2 of 5 with twelve cores loaded;
//   one clean pass had one too): Firefox's own output stream ran dry. Its buffer at the server (31 ms) is Firefox's: the
//   context's latencyHint (0.02 s, 0.08 s, 'playback') left it as it was. The recorder lost
//   nothing (the server logged no overrun of it). The pass's figures count such underruns.
const busyUnderLoad = {
  firefox: 'under load Firefox\'s own output stream now and then runs dry at the sound server',
  webkit: 'under load the worker waits behind the page\'s task, which WebKitGTK runs at realtime priority',
};
export const expectedFailures = new Map(
  Object.entries(busyUnderLoad).map(([engine, why]) => [`${engine}: a sweep pass with a busy main thread`, why])
);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
