// The engine checks (engines/suite.mjs) in firefox.
import { engineSuite } from './engines/suite.mjs';

engineSuite('firefox');
