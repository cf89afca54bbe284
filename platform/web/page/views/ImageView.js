// An image from the resources, fitted by its content mode; read by its label, else decorative.
// With a tap recogniser (an image used as a button) it is a focusable button for the keyboard,
// and Enter or Space taps it.

import { labelOf, setAria } from '../accessibility.js';
import { resourceUrl } from '../resources.js';
import { part, registerViewClass } from './registry.js';

const FIT = { scaleToFill: 'fill', aspectFit: 'contain', aspectFill: 'cover', center: 'none' };

const actsAsButton = (props) => !!props.tappable && props.userInteraction !== false;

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
    const button = actsAsButton(props);
    setAria(view.el, 'role', button ? 'button' : label ? 'img' : null);
    setAria(view.el, 'aria-label', label);
    if (button) view.el.tabIndex = 0;
    else view.el.removeAttribute('tabindex');
  },
  key(view, event, { press }) {
    if ((event.key !== 'Enter' && event.key !== ' ') || event.repeat || !actsAsButton(view.props)) return false;
    press({ type: 'tap' });
    return true;
  },
});
