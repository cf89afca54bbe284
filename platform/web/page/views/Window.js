// The root of the tree: the app's screen, drawn like a plain view.

import { Plain, registerViewClass } from './registry.js';

registerViewClass('Window', Plain);
