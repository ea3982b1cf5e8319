// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
//
// Firefox's busy-page pass, under the stage's parallel load, fails now and then for a reason
// outside the page, found by measurement: the sound server logged "Implicit underrun" of the
// page's stream during each pass whose sink heard a silence the worklet had played whole (2 of 5
// with twelve cores loaded; one clean pass had one too): Firefox's own output stream ran dry. Its
// buffer at the server (31 ms) is Firefox's: the context's latencyHint (0.02 s, 0.08 s,
// 'playback') left it as it was. The recorder lost nothing (the server logged no overrun of it).
// The pass's figures count such underruns. (WebKit's, which failed as often, waited behind the
// page's thread at the realtime priority it gets as root only: tests/web/engines/webdriver.mjs.)
const busyUnderLoad = {
  firefox: 'under load Firefox\'s own output stream now and then runs dry at the sound server',
};
export const expectedFailures = new Map(
  Object.entries(busyUnderLoad).map(([engine, why]) => [`${engine}: a sweep pass with a busy main thread`, why])
);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
