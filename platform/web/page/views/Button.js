// A push button: the image and title of its state, drawn over each other.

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
    parts.title.textContent = stateValue(props.titles, state) ?? '';
    const color = stateValue(props.titleColors, state);
    parts.title.style.color = color ? colorCss(color) : '';
    parts.title.style.font = fontCss(props.font);
    view.el.classList.toggle('disabled', props.enabled === false);
    view.el.classList.toggle('selected', !!props.selected);
  },
});
