// The settings file in the browser's storage, under "tonalvia:" and the program's name for it.
// The file's bytes (code page 437) are kept as a string of one character per byte.
import { note } from './notes.js';

function bytesToString(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return s;
}

function stringToBytes(s) {
  const b = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) b[i] = s.charCodeAt(i) & 0xff;
  return b;
}

export const storage = {
  key: null,
  problem: null, // null, 'full' or 'disabled'
  use(name) {
    this.key = 'tonalvia:' + name;
  },
  read() {
    try {
      const s = window.localStorage.getItem(this.key);
      return s === null ? null : stringToBytes(s);
    } catch (e) {
      this.fail(e);
      return null;
    }
  },
  write(bytes) {
    try {
      window.localStorage.setItem(this.key, bytesToString(bytes));
      this.problem = null;
      note('storage-note', '');
      return true;
    } catch (e) {
      this.fail(e);
      return false;
    }
  },
  fail(e) {
    const full = e && (e.name === 'QuotaExceededError' || e.code === 22);
    this.problem = full ? 'full' : 'disabled';
    note(
      'storage-note',
      full
        ? 'Der Speicher des Browsers ist voll: Die Einstellungen werden nicht dauerhaft gespeichert.'
        : 'Der Browser erlaubt dieser Seite keinen Speicher (etwa im privaten Modus): ' +
            'Das Programm läuft mit der ausgelieferten Datei, Einstellungen gelten nur bis zum Neuladen.'
    );
  },
};
