// The engine checks (engines/suite.mjs) in Chromium: only the busy-page pass, since the screens,
// keys and settings have their own Chromium tests (screens, keys, settings.test.mjs).
import { engineSuite } from './engines/suite.mjs';

engineSuite('chromium', { only: ['a sweep pass with a busy main thread'] });
