// The notes beside the screen: each a paragraph of index.html (or one a module adds), shown
// while it has a text.
export const $ = (id) => document.getElementById(id);

export function note(id, text) {
  const el = $(id);
  if (!el) return;
  el.textContent = text || '';
  el.hidden = !text;
}
