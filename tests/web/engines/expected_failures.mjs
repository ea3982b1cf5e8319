// The one place that says which engine checks today's page does not pass yet. Each entry is
// "engine: test name" and names the reason; such a test still runs and reports its figures, but
// as a "todo" (node --test counts it, the stage does not fail on it). Empty while every check
// passes in every engine: an entry is a known fault of the page, with its reason.
export const expectedFailures = new Map([]);

export function todo(engine, name) {
  return expectedFailures.get(`${engine}: ${name}`) || false;
}
