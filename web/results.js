// The results the page keeps: each finished test as the program writes it (one line of the
// results table, made by the program's own writer, web_host.cpp), with the page's ear choice in
// its ear field, in the browser's storage beside the settings file: the newest 1000. A panel
// "Ihre Ergebnisse" shows them as soon as one is kept: a list, newest first, a small chart of
// the means over time (one line per ear), the table to download, and deleting one or all.
//
// Nothing here answers the program or waits for anything: a result arrives, is kept and shown.
// Whatever goes wrong here (storage full or disabled, a damaged stored line) is a note in the
// panel, never a change to the test. Damaged lines stay in storage as they are and are counted.
import { api } from './face.js';

const STORAGE_KEY = 'tonalvia:Tonalvia-Ergebnisse.csv';
const KEEP = 1000;
const FILE_NAME = 'Tonalvia-Ergebnisse.csv';

const EARS = { both: 'beide', left: 'links', right: 'rechts' };
const EAR_SHOWN = { beide: 'beide Ohren', links: 'linkes Ohr', rechts: 'rechtes Ohr' };
const EAR_COLOUR = { beide: '#8bc34a', links: '#4fa3ff', rechts: '#ff7a59' };
const OUTCOMES = ['ausgewertet', 'Streuung zu groß', '3000 Hz nicht erfasst'];
const FIELDS = 14;
const TIME = /^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)[+-]\d\d:\d\d$/;
const NUMBER = /^-?\d+(,\d+)?$/;

let header = ''; // the table's header line, from the program (tonalvia_results_header)
let memory = null; // the lines, when storage cannot keep them
let problem = ''; // what storage said last time it was written

export function setResultsHeader(h) {
  header = h || header;
}

// ---- The stored lines ---------------------------------------------------------------------------
function storedLines() {
  if (memory) return memory.slice();
  try {
    const s = window.localStorage.getItem(STORAGE_KEY);
    return s ? s.split('\n').filter((l) => l !== '') : [];
  } catch (e) {
    return [];
  }
}

function store(lines) {
  try {
    window.localStorage.setItem(STORAGE_KEY, lines.map((l) => l + '\n').join(''));
    memory = null;
    problem = '';
  } catch (e) {
    memory = lines.slice();
    const full = e && (e.name === 'QuotaExceededError' || e.code === 22);
    problem = full
      ? 'Der Speicher des Browsers ist voll: Die Ergebnisse gelten nur bis zum Neuladen.'
      : 'Der Browser erlaubt keinen Speicher: Die Ergebnisse gelten nur bis zum Neuladen.';
  }
}

// A line as a record: its fields by name, numbers as numbers, null where empty; null for a line
// that is no result.
function parse(line) {
  if (typeof line !== 'string') return null;
  const f = line.replace(/\r$/, '').split(';');
  if (f.length !== FIELDS || !TIME.test(f[0]) || !EAR_SHOWN[f[1]] || !OUTCOMES.includes(f[2])) return null;
  const nums = f.slice(3, 13);
  if (!nums.every((v) => v === '' || NUMBER.test(v))) return null;
  const n = nums.map((v) => (v === '' ? null : Number(v.replace(',', '.'))));
  const r = {
    time: f[0],
    ear: f[1],
    outcome: f[2],
    meanHz: n[0],
    passHz: n.slice(1, 6),
    deviationHz: n[6],
    toleranceHz: n[7],
    parameterOne: n[8],
    parameterTwo: n[9],
    ageBand: f[13],
  };
  if (r.toleranceHz === null || r.parameterOne === null || r.parameterTwo === null) return null;
  if ((r.outcome === 'ausgewertet') !== (r.meanHz !== null)) return null;
  return r;
}

function readAll() {
  const lines = storedLines();
  const kept = [];
  let damaged = 0;
  lines.forEach((line, at) => {
    const r = parse(line);
    if (r) kept.push({ at, line, record: r });
    else damaged++;
  });
  return { lines, kept, damaged };
}

// A line from the program: the page's ear goes into its ear field, and the oldest results beyond
// the newest KEEP go (damaged lines stay, as they are not results).
export function keepResult(line) {
  try {
    const f = String(line).split(';');
    if (f.length === FIELDS) f[1] = EARS[api.ear] || EARS.both;
    const lines = storedLines();
    lines.push(f.join(';'));
    let over = lines.filter((l) => parse(l)).length - KEEP;
    const trimmed = over > 0 ? lines.filter((l) => !(over > 0 && parse(l) && over-- > 0)) : lines;
    store(trimmed);
    show();
  } catch (e) {
    console.warn('tonalvia: result not kept:', e);
  }
}

// ---- The panel ------------------------------------------------------------------------------------
const el = (tag, props, ...children) => {
  const e = document.createElement(tag);
  Object.assign(e, props || {});
  e.append(...children);
  return e;
};
const SVG = 'http://www.w3.org/2000/svg';
const svg = (tag, attrs) => {
  const e = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, String(v));
  return e;
};

function button(text, onClick) {
  const b = el('button', { type: 'button', textContent: text });
  b.addEventListener('click', () => {
    // ENTER and the space bar belong to the program, not to the last control clicked.
    b.blur();
    onClick();
  });
  return b;
}

const panel = el('section', { id: 'results', hidden: true });
panel.setAttribute('aria-labelledby', 'results-title');
const title = el('h2', { id: 'results-title', textContent: 'Ihre Ergebnisse' });
const resultsNote = el('p', { id: 'results-note', className: 'note', hidden: true });
const chart = svg('svg', { id: 'results-chart', viewBox: '0 0 240 120', role: 'img' });
const list = el('ol', { id: 'results-list' });
const confirmBox = el('div', { id: 'results-confirm', className: 'note', hidden: true });
const confirmText = el('p', { id: 'results-confirm-text' });
let confirmed = null;
const yes = button('Ja, löschen', () => {
  const f = confirmed;
  askNothing();
  if (f) f();
});
yes.id = 'results-yes';
const no = button('Abbrechen', askNothing);
no.id = 'results-no';
confirmBox.append(confirmText, yes, no);
const downloadButton = button('Als Tabelle herunterladen', downloadTable);
downloadButton.id = 'results-download';
const clearButton = button('Alle löschen', () =>
  ask('Alle gespeicherten Ergebnisse löschen?', () => store([]))
);
clearButton.id = 'results-clear';
panel.append(title, resultsNote, chart, list, el('p', { className: 'results-actions' }, downloadButton, clearButton), confirmBox);
(document.getElementById('side') || document.body).appendChild(panel);

function ask(text, then) {
  confirmText.textContent = text;
  confirmed = () => {
    then();
    show();
  };
  confirmBox.hidden = false;
}

function askNothing() {
  confirmed = null;
  confirmBox.hidden = true;
}

// "25.12.2026, 14:03": the time as it was on the clock where the test was taken.
function shownTime(time) {
  const m = TIME.exec(time);
  return `${m[3]}.${m[2]}.${m[1]}, ${m[4]}:${m[5]}`;
}

const hz = (v) => `${Math.round(v)} Hz`;

function drawChart(kept) {
  chart.replaceChildren();
  const points = kept.filter((k) => k.record.meanHz !== null).map((k) => ({
    t: Date.parse(k.record.time),
    hz: k.record.meanHz,
    ear: k.record.ear,
  }));
  chart.style.display = points.length ? '' : 'none';
  if (!points.length) return;
  const W = 240;
  const H = 120;
  const left = 52;
  const right = 8;
  const top = 8;
  const bottom = 18;
  const t0 = Math.min(...points.map((p) => p.t));
  const t1 = Math.max(...points.map((p) => p.t));
  let lo = Math.min(...points.map((p) => p.hz));
  let hi = Math.max(...points.map((p) => p.hz));
  if (hi - lo < 500) {
    const mid = (hi + lo) / 2;
    lo = mid - 250;
    hi = mid + 250;
  }
  const x = (t) => (t1 === t0 ? (left + W - right) / 2 : left + ((t - t0) / (t1 - t0)) * (W - left - right));
  const y = (v) => top + ((hi - v) / (hi - lo)) * (H - top - bottom);
  chart.append(
    svg('line', { x1: left, y1: top, x2: left, y2: H - bottom, stroke: '#777' }),
    svg('line', { x1: left, y1: H - bottom, x2: W - right, y2: H - bottom, stroke: '#777' })
  );
  for (const [v, at] of [[hi, top + 4], [lo, H - bottom]]) {
    const label = svg('text', { x: left - 3, y: at, 'text-anchor': 'end', 'font-size': 9, fill: '#bbb' });
    label.textContent = hz(v);
    chart.append(label);
  }
  let legendX = left;
  for (const ear of Object.keys(EAR_SHOWN)) {
    const mine = points.filter((p) => p.ear === ear).sort((a, b) => a.t - b.t);
    if (!mine.length) continue;
    const colour = EAR_COLOUR[ear];
    const line = svg('polyline', {
      fill: 'none',
      stroke: colour,
      'stroke-width': 1.5,
      points: mine.map((p) => `${x(p.t).toFixed(1)},${y(p.hz).toFixed(1)}`).join(' '),
    });
    line.dataset.ear = ear;
    chart.append(line);
    for (const p of mine) chart.append(svg('circle', { cx: x(p.t).toFixed(1), cy: y(p.hz).toFixed(1), r: 2.5, fill: colour }));
    const key = svg('text', { x: legendX, y: H - 4, 'font-size': 9, fill: colour });
    key.textContent = EAR_SHOWN[ear];
    chart.append(key);
    legendX += 62;
  }
}

function show() {
  const { kept, damaged } = readAll();
  panel.hidden = kept.length === 0 && damaged === 0;
  const notes = [];
  if (damaged) {
    notes.push(
      damaged === 1
        ? 'Ein gespeicherter Eintrag ist beschädigt und wird nicht gezeigt.'
        : `${damaged} gespeicherte Einträge sind beschädigt und werden nicht gezeigt.`
    );
  }
  if (problem) notes.push(problem);
  resultsNote.textContent = notes.join(' ');
  resultsNote.hidden = !notes.length;
  drawChart(kept);
  list.replaceChildren(
    ...kept
      .slice()
      .reverse()
      .map(({ line, record: r }) => {
        const item = el(
          'li',
          {},
          el('span', { className: 'when', textContent: shownTime(r.time) }),
          ' · ',
          el('span', { className: 'ear', textContent: EAR_SHOWN[r.ear] }),
          el('br'),
          el('span', { className: 'what', textContent: r.meanHz !== null ? hz(r.meanHz) : r.outcome }),
          r.ageBand ? el('span', { className: 'band', textContent: ' – ' + r.ageBand }) : ''
        );
        const del = button('Löschen', () =>
          ask(`Das Ergebnis vom ${shownTime(r.time)} löschen?`, () => {
            const lines = storedLines();
            const at = lines.indexOf(line);
            if (at >= 0) lines.splice(at, 1);
            store(lines);
          })
        );
        del.className = 'results-delete';
        del.setAttribute('aria-label', `Ergebnis vom ${shownTime(r.time)} löschen`);
        item.append(' ', del);
        return item;
      })
  );
  clearButton.hidden = kept.length === 0;
  downloadButton.hidden = kept.length === 0;
  if (kept.length === 0 && damaged === 0) askNothing();
}

function downloadTable() {
  if (!header) return; // the program has not loaded yet
  const lines = readAll().kept.map((k) => k.line);
  const text = [header, ...lines].map((l) => l + '\n').join('');
  const blob = new Blob([text], { type: 'text/csv;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const a = el('a', { href: url, download: FILE_NAME });
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// Newest first, as the panel lists them.
api.results = () =>
  readAll()
    .kept.map((k) => k.record)
    .reverse();

// Another tab of the same page keeps a result: this one shows it too.
window.addEventListener('storage', (e) => {
  if (e.key === STORAGE_KEY || e.key === null) show();
});

show();
