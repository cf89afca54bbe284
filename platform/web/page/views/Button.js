// A push button: the image and title of its state, drawn over each other. For the keyboard it is
// a focusable button read by its state's label (else its title); Enter or Space taps it.

import { labelOf, setAria } from '../accessibility.js';
import { colorCss, fontCss, resourceUrl } from '../resources.js';
import { part, registerViewClass } from './registry.js';

function buttonState(props) {
  if (props.enabled === false) return 'disabled';
  return props.selected ? 'selected' : 'normal';
}

function stateValue(map, state) {
  if (!map) return undefined;
  return map[state] ?? map.normal;
}

registerViewClass('Button', {
  touch: 'tap',
  create(view) {
    view.el.setAttribute('role', 'button');
    view.el.tabIndex = 0;
    view.parts.image = part(view, 'img', 'button-image');
    view.parts.image.alt = '';
    view.parts.image.draggable = false;
    view.parts.title = part(view, 'span', 'button-title');
  },
  update(view) {
    const { props, parts } = view;
    const state = buttonState(props);
    const image = resourceUrl(stateValue(props.images, state));
    if (image) {
      if (parts.image.getAttribute('src') !== image) parts.image.src = image;
      parts.image.hidden = false;
    } else {
      parts.image.hidden = true;
      parts.image.removeAttribute('src');
    }
    const title = stateValue(props.titles, state) ?? '';
    parts.title.textContent = title;
    setAria(view.el, 'aria-label', stateValue(props.accessibilityLabels, state) ?? labelOf(view) ?? (title || null));
    setAria(view.el, 'aria-disabled', props.enabled === false ? 'true' : null);
    view.el.classList.toggle('icon-only', !!image && !title);
    const color = stateValue(props.titleColors, state);
    parts.title.style.color = color ? colorCss(color) : '';
    parts.title.style.font = fontCss(props.font);
    view.el.classList.toggle('disabled', props.enabled === false);
    view.el.classList.toggle('selected', !!props.selected);
  },
  key(view, event, { press }) {
    if ((event.key !== 'Enter' && event.key !== ' ') || event.repeat) return false;
    if (view.props.enabled !== false) press({ type: 'tap' });
    return true;
  },
});
