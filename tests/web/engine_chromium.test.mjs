// The engine checks (engines/suite.mjs) in Chromium: only the sound passes, heard at the sink,
// since the screens, keys and settings have their own Chromium tests (screens, keys, settings).
import { engineSuite } from './engines/suite.mjs';

engineSuite('chromium', {
  only: [
    'a short sweep on a quiet page is clean',
    'a short sweep on a quiet page sounds whole and on time',
    'the first tones after a suspended context wait for the page\'s busy thread',
    'a short sweep over the message port is clean and on time',
    'a short sweep whose worker is held up at its first tone is clean and on time',
    'a sweep pass with a busy main thread',
  ],
});
