// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). When the page plays its
// sound without its main thread (the program in a worker, a shared ring or a port to the
// worklet), empty this list: the busy-page passes must then hold in every engine.
export const expectedFailures = new Map([
  ['chromium: a sweep pass with a busy main thread', 'the program and the tone queue run on the page\'s main thread'],
  ['firefox: a sweep pass with a busy main thread', 'the program and the tone queue run on the page\'s main thread'],
  ['webkit: a sweep pass with a busy main thread', 'the program and the tone queue run on the page\'s main thread'],
]);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
