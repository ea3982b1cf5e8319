// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// Firefox's short sweeps: after the seconds of silence before them, the sink hears nothing (no
// sweep, no beep, 0 gap frames in the worklet): the first sound after a suspended context does
// not reach Firefox's output.
const firefoxAfterSilence =
  'Firefox plays nothing of a sweep that follows seconds of silence (the worklet counts no gap)';
const shortSweeps = [
  'a short sweep on a quiet page is clean',
  'a short sweep on a quiet page sounds whole and on time',
  'a short sweep over the message port is clean and on time',
  'a short sweep whose worker is held up at its first tone is clean and on time',
];
export const expectedFailures = new Map(shortSweeps.map((name) => [`firefox: ${name}`, firefoxAfterSilence]));

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
