// A row of segments, the selected one filled with the tint. A touch chooses the segment it is
// lifted on. For the keyboard it is a radio group: one tab stop (the selected segment), the arrow
// keys choose the segment before or after (wrapping), Space or Enter the focused one.

import { labelOf, setAria } from '../accessibility.js';
import { colorCss, fontCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('SegmentedControl', {
  touch: 'choose',
  create(view) {
    view.el.setAttribute('role', 'radiogroup');
    view.parts.row = part(view, 'div', 'segments');
  },
  update(view) {
    const { props, parts } = view;
    const labels = props.itemLabels ?? [];
    while (parts.row.children.length > labels.length) parts.row.lastChild.remove();
    while (parts.row.children.length < labels.length) {
      const segment = document.createElement('div');
      segment.className = 'segment';
      segment.setAttribute('role', 'radio');
      parts.row.appendChild(segment);
    }
    const tint = props.tint ? colorCss(props.tint) : '';
    parts.row.style.borderColor = tint;
    setAria(view.el, 'aria-label', labelOf(view));
    setAria(view.el, 'aria-disabled', props.enabled === false ? 'true' : null);
    const tabStop = props.selectedIndex >= 0 && props.selectedIndex < labels.length ? props.selectedIndex : 0;
    labels.forEach((label, index) => {
      const segment = parts.row.children[index];
      segment.textContent = label;
      segment.dataset.index = String(index);
      segment.style.font = fontCss(props.labelFont);
      segment.style.borderColor = tint;
      const selected = index === props.selectedIndex;
      segment.classList.toggle('selected', selected);
      segment.setAttribute('aria-checked', String(selected));
      segment.tabIndex = index === tabStop ? 0 : -1;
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
  key(view, event, { send }) {
    const count = view.props.itemLabels?.length ?? 0;
    const focused = event.target.closest('.segment');
    if (!count || !focused) return false;
    const at = Number(focused.dataset.index);
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    let index;
    if (step) index = (at + step + count) % count;
    else if (event.key === 'Home') index = 0;
    else if (event.key === 'End') index = count - 1;
    else if (event.key === ' ' || event.key === 'Enter') index = at;
    else return false;
    if (view.props.enabled === false) return true;
    view.parts.row.children[index]?.focus();
    // The app runs its actions only when the index differs, as for a touch.
    if (index !== view.props.selectedIndex) send({ type: 'valueChanged', value: index });
    return true;
  },
});
