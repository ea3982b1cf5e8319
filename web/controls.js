// The controls beside the screen: full screen, the screenshot, the recording, and the settings
// file (download, load, back to the delivered one), and the restart after the program's end.
import { api } from './face.js';
import { $, note, reportFailure } from './notes.js';
import { storage } from './storage.js';
import * as sound from './sound.js';
import { toggleFullScreen } from './screen.js';
import {
  deliveredSettings,
  facts,
  programBusy,
  settingsInForce,
  screenshot,
  startProgram,
  wavHeader,
  recordingKnown,
  recordingRender,
} from './program.js';

// A restart in a running test or an open dialog asks first.
const goOn = (question) =>
  !programBusy() || window.confirm('Ein Hörtest oder ein Dialog läuft vielleicht noch. ' + question);

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

let recordingName = '';
function recording(kind) {
  return sound.recording(kind, (rate, channels, samples) =>
    wavHeader(rate, channels, samples).then((r) => {
      recordingName = r.name.replace(/\.png$/, '.wav');
      return r.header;
    }),
    { known: recordingKnown, render: recordingRender }
  );
}

// A file of more than the program reads is read as far as the program reads (the desktop reads
// the same part of it): a valid file with something behind it starts, and nothing past that part
// is ever looked at.
function loadFile(file) {
  const limit = facts.readLimit;
  const part = file.size > limit ? file.slice(0, limit + 1) : file;
  return part.arrayBuffer().then((buf) => {
    note(
      'file-note',
      file.size > limit
        ? `„${file.name}“ ist größer als 1 MiB: Das Programm liest wie am PC nur den Anfang und startet neu damit.`
        : `„${file.name}“ geladen: Das Programm startet neu damit.`
    );
    return startProgram(new Uint8Array(buf), true, file.name).then(() => true);
  });
}

export function wire() {
  $('fullscreen').addEventListener('click', toggleFullScreen);
  $('shot').addEventListener('click', () =>
    screenshot()
      .then((r) => download(r.blob, r.name))
      .catch(reportFailure('Das Bildschirmfoto konnte nicht gespeichert werden'))
  );
  $('record').addEventListener('click', () =>
    recording()
      .then((b) => download(b, recordingName))
      .catch(reportFailure('Die Tonaufnahme konnte nicht gespeichert werden'))
  );
  $('download').addEventListener('click', () => {
    const bytes = settingsInForce();
    // None before the first download of the delivered file succeeded: nothing to hand over.
    if (!bytes) return note('file-note', 'Noch gibt es keine Einstellungsdatei: Bitte die Seite neu laden.');
    download(new Blob([bytes], { type: 'application/octet-stream' }), facts.settingsName);
  });
  $('reset').addEventListener('click', () => {
    if (!goOn('Das Programm mit der ausgelieferten Einstellungsdatei neu starten?')) return;
    // As on the first visit: the delivered file is the stored one again. Without one (its
    // download failed) the start asks for it again.
    const delivered = deliveredSettings();
    if (delivered) storage.write(delivered);
    startProgram(delivered, false).catch(reportFailure('Das Programm startet nicht'));
    if (delivered) note('file-note', 'Die ausgelieferte Einstellungsdatei gilt wieder: Das Programm startet neu damit.');
  });
  for (const id of ['restart', 'again'])
    $(id).addEventListener('click', () =>
      startProgram(settingsInForce(), false).catch(reportFailure('Das Programm startet nicht'))
    );
  // Asked before the file is chosen: the question comes at the click, the picker only after it.
  $('load').addEventListener('click', (e) => {
    if (!goOn('Das Programm für eine andere Einstellungsdatei neu starten?')) e.preventDefault();
  });
  $('load').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    e.target.value = '';
    if (file) loadFile(file).catch(reportFailure(`„${file.name}“ konnte nicht geladen werden`));
  });
  for (const b of document.querySelectorAll('button')) {
    // A clicked control must not keep the focus: ENTER and the space bar belong to the program.
    b.addEventListener('click', () => b.blur());
  }
  api.recording = recording;
  api.screenshot = () => screenshot().then((r) => r.blob);
  api.load = (bytes, name) => loadFile(new File([bytes], name || facts.settingsName));
}
