// The notes beside the screen: each a paragraph of index.html (or one a module adds), shown
// while it has a text.
export const $ = (id) => document.getElementById(id);

export function note(id, text) {
  const el = $(id);
  if (!el) return;
  el.textContent = text || '';
  el.hidden = !text;
}

// The guide's part on the program's messages, in a page of its own: what a refusal means and
// what to do about it.
export const GUIDE_MESSAGES = 'anleitung.html#abschnitt-5';

// A note with the guide's messages linked behind its text.
export function noteWithGuide(id, text) {
  note(id, text);
  const el = $(id);
  if (!el || !text) return;
  const a = document.createElement('a');
  a.href = GUIDE_MESSAGES;
  a.target = '_blank';
  a.rel = 'noopener';
  a.textContent = 'Meldungen in der Anleitung';
  el.append(' ', a);
}

// An error whose message a visitor may read as it is (German, saying what happened); any other
// (the browser's or emscripten's own words) goes to the console, and the note says it generally.
export function visitorError(message, noted = false) {
  return Object.assign(new Error(message), { visitor: true, noted });
}
export const told = (e) => (e && e.visitor ? e.message : 'Bitte noch einmal versuchen.');

// What a failed action of the visitor's tells them, unless its note has been shown already.
export function reportFailure(what) {
  return (e) => {
    console.info('Tonalvia:', what, e);
    if (!(e && e.noted)) note('file-note', `${what}: ${told(e)}`);
  };
}
