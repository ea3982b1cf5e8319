// The build this page was loaded with (scripts/web_offline.py writes it into index.html). Every
// file the page loads later (the program's worker and its WebAssembly, the worklet, the delivered
// settings file) names it, so that an open page never gets the files of a newer build, even once
// the service worker of that build controls it: the service worker keeps the older build's files
// while it may still be asked for them.
export const BUILD = document.documentElement.dataset.build || '';

export function versioned(file) {
  return BUILD ? `${file}?build=${encodeURIComponent(BUILD)}` : file;
}
