// A row of segments, the selected one filled with the tint. A touch chooses the segment it is
// lifted on.

import { colorCss, fontCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('SegmentedControl', {
  touch: 'choose',
  create(view) {
    view.parts.row = part(view, 'div', 'segments');
  },
  update(view) {
    const { props, parts } = view;
    const labels = props.itemLabels ?? [];
    while (parts.row.children.length > labels.length) parts.row.lastChild.remove();
    while (parts.row.children.length < labels.length) {
      const segment = document.createElement('div');
      segment.className = 'segment';
      parts.row.appendChild(segment);
    }
    const tint = props.tint ? colorCss(props.tint) : '';
    parts.row.style.borderColor = tint;
    labels.forEach((label, index) => {
      const segment = parts.row.children[index];
      segment.textContent = label;
      segment.dataset.index = String(index);
      segment.style.font = fontCss(props.labelFont);
      segment.style.borderColor = tint;
      const selected = index === props.selectedIndex;
      segment.classList.toggle('selected', selected);
      segment.style.background = selected ? tint : '';
      segment.style.color = selected ? '' : (props.textColor ? colorCss(props.textColor) : tint);
    });
  },
  // The index of the segment under the point, or null.
  indexAt(view, clientX, clientY) {
    const element = document.elementFromPoint(clientX, clientY)?.closest('.segment');
    if (!element || !view.parts.row.contains(element)) return null;
    return Number(element.dataset.index);
  },
});
