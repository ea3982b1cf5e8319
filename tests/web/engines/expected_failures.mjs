// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). When the page plays its
// sound without its main thread (the program in a worker, a shared ring or a port to the
// worklet, the first tone after silence whole), empty this list: the passes must then hold in
// every engine.
const mainThread = 'the program and the tone queue run on the page\'s main thread';
const firstTones = 'the first tones after the sound starts are lost (the sweep 3 to 30 ms short)';
export const expectedFailures = new Map([
  ['chromium: a short sweep on a quiet page sounds whole and on time', firstTones],
  ['firefox: a short sweep on a quiet page sounds whole and on time', firstTones],
  ['webkit: a short sweep on a quiet page sounds whole and on time', firstTones],
  ['chromium: a sweep pass with a busy main thread', mainThread],
  ['firefox: a sweep pass with a busy main thread', mainThread],
  ['webkit: a sweep pass with a busy main thread', mainThread],
]);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
