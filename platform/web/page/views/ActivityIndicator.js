// Five bars stretching in turn (or a spinner), drawn by CSS animations while animating.

import { labelOf, setAria } from '../accessibility.js';
import { colorCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('ActivityIndicator', {
  create(view) {
    view.parts.box = part(view, 'div', 'activity');
    view.parts.box.setAttribute('role', 'progressbar');
    for (let i = 0; i < 5; ++i) {
      const bar = document.createElement('div');
      bar.className = 'activity-bar';
      // The middle bar first, then its neighbours, then the outer bars.
      bar.style.animationDelay = `${Math.abs(i - 2) * 0.12}s`;
      view.parts.box.appendChild(bar);
    }
  },
  update(view) {
    const { props, parts } = view;
    const size = props.size ?? 37;
    parts.box.style.width = `${size}px`;
    parts.box.style.height = `${size}px`;
    parts.box.classList.toggle('spinner', props.style === 'spinner');
    parts.box.classList.toggle('animating', !!props.animating);
    parts.box.hidden = !props.animating && props.hidesWhenStopped !== false;
    parts.box.style.setProperty('--tint', props.tint ? colorCss(props.tint) : '#fff');
    setAria(parts.box, 'aria-label', labelOf(view) ?? 'Working');
  },
});
