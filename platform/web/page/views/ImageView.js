// An image from the resources, fitted by its content mode; read by its label, else decorative.

import { labelOf, setAria } from '../accessibility.js';
import { resourceUrl } from '../resources.js';
import { part, registerViewClass } from './registry.js';

const FIT = { scaleToFill: 'fill', aspectFit: 'contain', aspectFill: 'cover', center: 'none' };

registerViewClass('ImageView', {
  create(view) {
    view.parts.image = part(view, 'img', 'image');
    view.parts.image.alt = '';
    view.parts.image.draggable = false;
  },
  update(view) {
    const { props, parts } = view;
    const url = resourceUrl(props.image);
    parts.image.hidden = !url;
    if (url && parts.image.getAttribute('src') !== url) parts.image.src = url;
    parts.image.style.objectFit = FIT[props.contentMode] ?? 'fill';
    const label = labelOf(view);
    setAria(view.el, 'role', label ? 'img' : null);
    setAria(view.el, 'aria-label', label);
  },
});
