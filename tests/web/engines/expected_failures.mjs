// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// Under heavy load beyond the stage's own (twelve cores kept busy), Firefox's busy-page pass had
// silences the worklet had played whole (2 of 5): the sound server logged "Implicit underrun" of
// Firefox's own playback stream, whose buffer there (31 ms) is Firefox's whatever the context's
// latencyHint; the recorder lost nothing. A pass's figures count such underruns, so that a
// failure says on which side of the worklet it lies. Ten stage runs in a row had none.
const busyUnderLoad = {};
export const expectedFailures = new Map(
  Object.entries(busyUnderLoad).map(([engine, why]) => [`${engine}: a sweep pass with a busy main thread`, why])
);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
