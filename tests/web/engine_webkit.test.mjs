// The engine checks (engines/suite.mjs) in webkit.
import { engineSuite } from './engines/suite.mjs';

engineSuite('webkit');
