// A horizontal slider: a track filled up to the thumb. While the user drags, the page shows the
// finger's value (view.dragValue); the app's echo may lag behind. VolumeView draws the same way.
// For the keyboard it is a slider read as a percentage: the arrow keys move it by a twentieth of
// its range, Page Up and Page Down by a fifth, Home and End to its ends.

import { labelOf, setAria } from '../accessibility.js';
import { colorCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

function fractionOf(value, minimum, maximum) {
  if (!(maximum > minimum)) return 0;
  return Math.min(1, Math.max(0, (value - minimum) / (maximum - minimum)));
}

export const Slider = {
  touch: 'drag',
  create(view) {
    view.el.setAttribute('role', 'slider');
    view.el.tabIndex = 0;
    view.parts.track = part(view, 'div', 'slider-track');
    view.parts.fill = document.createElement('div');
    view.parts.fill.className = 'slider-fill';
    view.parts.track.appendChild(view.parts.fill);
    view.parts.thumb = document.createElement('div');
    view.parts.thumb.className = 'slider-thumb';
    view.parts.track.appendChild(view.parts.thumb);
  },
  // The range and the app's value, from the class's own properties.
  range(view) {
    const { props } = view;
    return { minimum: props.minimum ?? 0, maximum: props.maximum ?? 1, value: props.value ?? 0 };
  },
  update(view) {
    const { minimum, maximum, value } = view.handler.range(view);
    const shown = view.dragValue ?? value;
    const fraction = fractionOf(shown, minimum, maximum);
    view.parts.fill.style.width = `${fraction * 100}%`;
    view.parts.thumb.style.left = `${fraction * 100}%`;
    view.parts.fill.style.background = view.props.tint ? colorCss(view.props.tint) : '';
    setAria(view.el, 'aria-label', labelOf(view));
    setAria(view.el, 'aria-valuemin', minimum);
    setAria(view.el, 'aria-valuemax', maximum);
    setAria(view.el, 'aria-valuenow', shown);
    setAria(view.el, 'aria-valuetext', `${Math.round(fraction * 100)}%`);
    setAria(view.el, 'aria-disabled', view.props.enabled === false ? 'true' : null);
  },
  key(view, event, { send }) {
    const { minimum, maximum, value } = view.handler.range(view);
    const span = maximum - minimum;
    const moves = {
      ArrowRight: value + span / 20, ArrowUp: value + span / 20, ArrowLeft: value - span / 20, ArrowDown: value - span / 20,
      PageUp: value + span / 5, PageDown: value - span / 5, Home: minimum, End: maximum,
    };
    if (!(event.key in moves)) return false;
    if (view.props.enabled === false || !(span > 0)) return true;
    const next = Math.min(maximum, Math.max(minimum, moves[event.key]));
    if (next !== value) send({ type: 'valueChanged', value: next });
    return true;
  },
  // The value under a pointer at clientX.
  valueAt(view, clientX) {
    const rect = view.parts.track.getBoundingClientRect();
    const { minimum, maximum } = view.handler.range(view);
    const fraction = rect.width > 0 ? Math.min(1, Math.max(0, (clientX - rect.left) / rect.width)) : 0;
    return minimum + fraction * (maximum - minimum);
  },
};

registerViewClass('Slider', Slider);
