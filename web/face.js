// window.tonalvia: the page's face for automation and tests (see README, "The browser edition's
// automation face"). The page's modules keep their state in it where a test reads it; nothing of
// the page reaches anything through it.
export const api = {
  ready: false, // the program runs
  ended: false, // the program has ended (item 9 or a refusal)
  status: null, // its exit status once ended
  sound: 'waiting', // 'waiting' for a key or click, 'on', or 'off'
  gaps: 0, // frames the worklet had to play without a block (0 in a clean run)
  framesDrawn: 0,
  firstFrameAt: 0, // performance.now() of the first picture drawn
  paused: false, // false, 'paused', or 'waiting' (shown again, going on once sound plays)
  ear: 'both',
  wakeLock: false,
  offline: 'none', // 'none', 'installing', 'ready' (the site is kept), 'failed'
  isolated: false, // the worker and the worklet share memory (the page is cross-origin isolated)
  // Called with true when sound starts and with false when it stops (the worker's blocks).
  onSound: null,
  // Filled in by the modules that do them:
  recording: null, // (kind) => Promise<Blob>; kind 'stereo': what reached the two channels
  route: null, // (ear) => 'both', 'left' or 'right'
  pause: null, // sound and the program's time stand still, and go on together
  resume: null,
  screenshot: null, // () => Promise<Blob>
  load: null, // (bytes, name) => Promise<boolean>: as the page's "Laden …"
};
window.tonalvia = api;
