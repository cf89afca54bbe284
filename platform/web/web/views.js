// How the page draws each view class (PROTOCOL.md "Properties"). A handler builds the class's own
// content inside the view's element (behind its subviews) and updates it when a property changes.
// Geometry, visibility, colour and animations common to every class are the Screen's.

import { colorCss, fontCss, resourceUrl } from './resources.js';
import { ParticleRenderer } from './particles.js';
import { WeatherRenderer } from './weather.js';

function part(view, tag, className) {
  const element = document.createElement(tag);
  element.className = className;
  // Content goes before the subviews' elements, so subviews stay in front.
  view.el.insertBefore(element, view.el.querySelector(':scope > .view'));
  return element;
}

function buttonState(props) {
  if (props.enabled === false) return 'disabled';
  return props.selected ? 'selected' : 'normal';
}

function stateValue(map, state) {
  if (!map) return undefined;
  return map[state] ?? map.normal;
}

const Button = {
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
};

const Label = {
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
};

function sliderFraction(value, minimum, maximum) {
  if (!(maximum > minimum)) return 0;
  return Math.min(1, Math.max(0, (value - minimum) / (maximum - minimum)));
}

const Slider = {
  create(view) {
    view.parts.track = part(view, 'div', 'slider-track');
    view.parts.fill = document.createElement('div');
    view.parts.fill.className = 'slider-fill';
    view.parts.track.appendChild(view.parts.fill);
    view.parts.thumb = document.createElement('div');
    view.parts.thumb.className = 'slider-thumb';
    view.parts.track.appendChild(view.parts.thumb);
  },
  range(view) {
    const { props } = view;
    if (view.cls === 'VolumeView') return { minimum: 0, maximum: 1, value: props.volume ?? 0 };
    return { minimum: props.minimum ?? 0, maximum: props.maximum ?? 1, value: props.value ?? 0 };
  },
  update(view) {
    const { minimum, maximum, value } = Slider.range(view);
    // While the user drags, the page shows the finger's value; the app's echo may lag behind.
    const shown = view.dragValue ?? value;
    const fraction = sliderFraction(shown, minimum, maximum);
    view.parts.fill.style.width = `${fraction * 100}%`;
    view.parts.thumb.style.left = `${fraction * 100}%`;
    const tint = view.props.tint ? colorCss(view.props.tint) : '';
    view.parts.fill.style.background = tint;
  },
  // The value under a pointer at clientX.
  valueAt(view, clientX) {
    const rect = view.parts.track.getBoundingClientRect();
    const { minimum, maximum } = Slider.range(view);
    const fraction = rect.width > 0 ? Math.min(1, Math.max(0, (clientX - rect.left) / rect.width)) : 0;
    return minimum + fraction * (maximum - minimum);
  },
};

const SegmentedControl = {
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
  indexAt(view, clientX, clientY) {
    const element = document.elementFromPoint(clientX, clientY)?.closest('.segment');
    if (!element || !view.parts.row.contains(element)) return null;
    return Number(element.dataset.index);
  },
};

function pad(number) {
  return String(number).padStart(2, '0');
}

const DatePicker = {
  create(view, screen) {
    const input = part(view, 'input', 'date-input');
    view.parts.input = input;
    input.addEventListener('change', () => DatePicker.picked(view, screen));
  },
  inputType(mode) {
    if (mode === 'date') return 'date';
    if (mode === 'dateAndTime') return 'datetime-local';
    return 'time';
  },
  update(view) {
    const { props, parts } = view;
    const type = DatePicker.inputType(props.mode);
    if (parts.input.type !== type) parts.input.type = type;
    parts.input.step = String((props.minuteInterval ?? 1) * 60);
    parts.input.style.color = props.textColor ? colorCss(props.textColor) : '';
    if (document.activeElement === parts.input) return; // do not fight the user's typing
    const date = props.date == null ? new Date() : new Date(props.date * 1000);
    const day = `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
    const time = `${pad(date.getHours())}:${pad(date.getMinutes())}`;
    parts.input.value = type === 'time' ? time : type === 'date' ? day : `${day}T${time}`;
  },
  // The picked value as seconds since 1970: a time keeps the calendar day of the current date
  // (or today), in the browser's time zone, seconds 0, minutes on the picker's interval.
  picked(view, screen) {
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
  },
};

const ImageView = {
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
    const fit = { scaleToFill: 'fill', aspectFit: 'contain', aspectFill: 'cover', center: 'none' };
    parts.image.style.objectFit = fit[props.contentMode] ?? 'fill';
  },
};

const WebView = {
  create(view) {
    const frame = part(view, 'iframe', 'web');
    frame.setAttribute('referrerpolicy', 'no-referrer');
    frame.setAttribute('tabindex', '-1');
    view.parts.frame = frame;
    view.loadCount = null;
  },
  update(view) {
    const { props, parts } = view;
    parts.frame.classList.toggle('transparent', props.opaque === false);
    parts.frame.setAttribute('scrolling', props.scrollEnabled === false ? 'no' : 'auto');
    const url = resourceUrl(props.url);
    if (props.loadCount !== view.loadCount || (url ?? '') !== (parts.frame.getAttribute('src') ?? '')) {
      view.loadCount = props.loadCount;
      if (url) parts.frame.src = url;
      else parts.frame.removeAttribute('src');
    }
  },
};

const ActivityIndicator = {
  create(view) {
    view.parts.box = part(view, 'div', 'activity');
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
  },
};

const VideoView = {
  create(view) {
    const video = part(view, 'video', 'video');
    video.playsInline = true;
    video.preload = 'auto';
    video.addEventListener('ended', () => {
      if (view.props.loops) {
        video.currentTime = 0;
        VideoView.play(view);
      }
    });
    view.parts.video = video;
  },
  play(view) {
    const video = view.parts.video;
    video.muted = !!view.props.muted || !!view.mutedUntilGesture;
    if (!video.paused) return;
    video.play().catch(() => {
      // Autoplay with sound refused: play muted until the first user gesture.
      if (!video.muted) {
        view.mutedUntilGesture = true;
        video.muted = true;
        video.play().catch(() => {});
      }
    });
  },
  update(view) {
    const { props, parts } = view;
    const url = resourceUrl(props.file);
    if (url && parts.video.getAttribute('src') !== url) parts.video.src = url;
    const fit = { aspectFill: 'cover', aspectFit: 'contain', resize: 'fill' };
    parts.video.style.objectFit = fit[props.gravity] ?? 'contain';
    if (props.playing && url) VideoView.play(view);
    else parts.video.pause();
  },
  gesture(view) {
    view.mutedUntilGesture = false;
    if (!view.props.muted) view.parts.video.muted = false;
  },
  destroy(view) {
    view.parts.video.pause();
    view.parts.video.removeAttribute('src');
    view.parts.video.load();
  },
};

const ParticleView = {
  create(view) {
    view.parts.canvas = part(view, 'canvas', 'canvas');
    view.renderer = new ParticleRenderer(view.parts.canvas);
  },
  update(view) {
    view.renderer.setEmitter(view.props.emitter ?? null);
  },
  tick(view, t, dt, scale) {
    const [, , width, height] = view.props.frame ?? [0, 0, 0, 0];
    view.renderer.step(dt, width, height, scale);
  },
};

const WeatherView = {
  create(view) {
    view.parts.canvas = part(view, 'canvas', 'canvas');
    view.renderer = new WeatherRenderer(view.parts.canvas);
  },
  update(view) {
    view.renderer.setAnimation(view.props.animation ?? null);
  },
  tick(view, t, dt, scale) {
    const [, , width, height] = view.props.frame ?? [0, 0, 0, 0];
    view.renderer.step(dt, width, height, scale);
  },
};

const Plain = { create() {}, update() {} };

export const viewClasses = {
  Window: Plain,
  View: Plain,
  Button,
  Label,
  Slider,
  VolumeView: Slider,
  SegmentedControl,
  DatePicker,
  ImageView,
  WebView,
  ActivityIndicator,
  VideoView,
  ParticleView,
  WeatherView,
};

export const handlerFor = (cls) => viewClasses[cls] ?? Plain;
export { Slider as SliderHandler, SegmentedControl as SegmentedHandler };
