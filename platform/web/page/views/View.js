// A plain view: nothing of its own beyond the properties every class has. With a label it is a
// named group (a pop-over's panel) for assistive technology.

import { labelOf, setAria } from '../accessibility.js';
import { registerViewClass } from './registry.js';

registerViewClass('View', {
  create() {},
  update(view) {
    const label = labelOf(view);
    setAria(view.el, 'role', label ? 'group' : null);
    setAria(view.el, 'aria-label', label);
  },
});
