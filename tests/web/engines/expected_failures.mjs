// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// Firefox's short sweeps: after the seconds of silence before them, the sink hears nothing (no
// sweep, no beep, 0 gap frames in the worklet): the first sound after a suspended context does
// not reach Firefox's output.
//
// The busy-page passes of Firefox and WebKit, under the stage's parallel load, failed in about
// one of six: Firefox's sink heard one silence of 81 ms (the sweep 71 ms longer) where the
// worklet's own recording was whole and on time, so the sound was lost after the worklet, in
// Firefox's output stream or the recorder; WebKit's worklet itself counted 5142 gap frames (a
// silence of 115 ms, as long as the page's task) over the shared ring, so its worker missed
// the ring while the page's thread was held.
const firefoxAfterSilence =
  'Firefox plays nothing of a sweep that follows seconds of silence (the worklet counts no gap)';
const busyUnderLoad = {
  firefox: 'under the stage\'s load the sink now and then hears a silence the worklet did not play',
  webkit: 'under the stage\'s load the worker now and then misses the ring for as long as the page\'s task',
};
const shortSweeps = [
  'a short sweep on a quiet page is clean',
  'a short sweep on a quiet page sounds whole and on time',
  'a short sweep over the message port is clean and on time',
  'a short sweep whose worker is held up at its first tone is clean and on time',
];
export const expectedFailures = new Map([
  ...shortSweeps.map((name) => [`firefox: ${name}`, firefoxAfterSilence]),
  ...Object.entries(busyUnderLoad).map(([engine, why]) => [`${engine}: a sweep pass with a busy main thread`, why]),
]);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
