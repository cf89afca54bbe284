// Text in a font and colour, aligned, on one line, a fixed number of lines or as many as fit.

import { colorCss, fontCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('Label', {
  create(view) {
    view.parts.text = part(view, 'span', 'label-text');
  },
  update(view) {
    const { props, parts } = view;
    parts.text.textContent = props.text ?? '';
    parts.text.style.font = fontCss(props.font);
    parts.text.style.color = props.textColor ? colorCss(props.textColor) : '';
    parts.text.style.textAlign = props.alignment ?? 'left';
    const lines = props.lines ?? 1;
    parts.text.classList.toggle('single-line', lines === 1);
    parts.text.style.webkitLineClamp = lines > 1 ? String(lines) : '';
    parts.text.classList.toggle('clamped', lines > 1);
  },
});
