// A date picker: the browser's own time, date or date-and-time input, which handles its touches
// itself and reports what the user picked.

import { labelOf, setAria } from '../accessibility.js';
import { colorCss } from '../resources.js';
import { part, registerViewClass } from './registry.js';

function pad(number) {
  return String(number).padStart(2, '0');
}

function inputType(mode) {
  if (mode === 'date') return 'date';
  if (mode === 'dateAndTime') return 'datetime-local';
  return 'time';
}

// The picked value as seconds since 1970: a time keeps the calendar day of the current date
// (or today), in the browser's time zone, seconds 0, minutes on the picker's interval.
function picked(view, screen) {
  const { props, parts } = view;
  const value = parts.input.value;
  if (!value) return;
  const base = props.date == null ? new Date() : new Date(props.date * 1000);
  let date;
  if (parts.input.type === 'time') {
    const [hours, minutes] = value.split(':').map(Number);
    date = new Date(base.getFullYear(), base.getMonth(), base.getDate(), hours, minutes, 0, 0);
  } else if (parts.input.type === 'date') {
    const [year, month, day] = value.split('-').map(Number);
    date = new Date(year, month - 1, day, base.getHours(), base.getMinutes(), 0, 0);
  } else {
    date = new Date(value);
    date.setSeconds(0, 0);
  }
  const interval = props.minuteInterval ?? 1;
  date.setMinutes(Math.round(date.getMinutes() / interval) * interval);
  if (Number.isNaN(date.getTime())) return;
  screen.sendEvent({ type: 'datePicked', view: view.id, date: Math.round(date.getTime() / 1000) });
}

registerViewClass('DatePicker', {
  touch: 'own',
  create(view, screen) {
    const input = part(view, 'input', 'date-input');
    view.parts.input = input;
    input.addEventListener('change', () => picked(view, screen));
  },
  update(view) {
    const { props, parts } = view;
    const type = inputType(props.mode);
    if (parts.input.type !== type) parts.input.type = type;
    parts.input.step = String((props.minuteInterval ?? 1) * 60);
    parts.input.style.color = props.textColor ? colorCss(props.textColor) : '';
    setAria(parts.input, 'aria-label', labelOf(view));
    parts.input.disabled = props.enabled === false;
    if (document.activeElement === parts.input) return; // do not fight the user's typing
    const date = props.date == null ? new Date() : new Date(props.date * 1000);
    const day = `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
    const time = `${pad(date.getHours())}:${pad(date.getMinutes())}`;
    parts.input.value = type === 'time' ? time : type === 'date' ? day : `${day}T${time}`;
  },
});
