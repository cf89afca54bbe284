// A plain view: nothing of its own beyond the properties every class has.

import { Plain, registerViewClass } from './registry.js';

registerViewClass('View', Plain);
