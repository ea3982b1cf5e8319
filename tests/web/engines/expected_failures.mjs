// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// The busy-page passes of Firefox and WebKit, under the stage's parallel load, failed in about
// one of six: Firefox's sink heard one silence of 81 ms (the sweep 71 ms longer) where the
// worklet's own recording was whole and on time, so the sound was lost after the worklet, in
// Firefox's output stream or the recorder; WebKit's worklet itself counted 5142 gap frames (a
// silence of 115 ms, as long as the page's task) over the shared ring, so its worker missed
// the ring while the page's thread was held.
const busyUnderLoad = {
  firefox: 'under the stage\'s load the sink now and then hears a silence the worklet did not play',
  webkit: 'under the stage\'s load the worker now and then misses the ring for as long as the page\'s task',
};
export const expectedFailures = new Map(
  Object.entries(busyUnderLoad).map(([engine, why]) => [`${engine}: a sweep pass with a busy main thread`, why])
);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
