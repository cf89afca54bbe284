// The page's copy of the app's view tree: built from a snapshot, changed by commits, drawn every
// frame at the app's time (PROTOCOL.md "Outbound messages"). It knows view classes, never screens.

import { isAnimating, presentation } from './animation.js';
import { colorCss } from './resources.js';
import { handlerFor } from './views/index.js';

const FRAME_SAMPLES = 600;

export class Screen {
  constructor({ stage, root, clock }) {
    this.stage = stage;
    this.rootElement = root;
    this.clock = clock;
    this.views = new Map();
    this.animated = new Set();
    this.tickers = new Set();
    this.size = { width: 375, height: 667 };
    this.scale = 1;
    this.rootId = null;
    this.sendEvent = () => null;
    // Called after every snapshot and commit with {revealed, focused}: the views it un-hid and the
    // element that had focus before it (the keyboard's focus rules, accessibility.js).
    this.onChange = () => {};
    this.revealed = [];
    this.userHasGestured = false;
    this.lastFrame = null;
    // Frame statistics for measurements: the time between frames and the page's work per frame.
    this.frameIntervals = [];
    this.frameWork = [];
    window.addEventListener('resize', () => this.fit());
    this.fit();
    requestAnimationFrame((now) => this.frame(now));
  }

  // Scales the app's screen (375×667 points) to fill the window, letterboxed, centred.
  fit() {
    const width = window.innerWidth;
    const height = window.innerHeight;
    const scale = Math.min(width / this.size.width, height / this.size.height);
    this.scale = scale > 0 ? scale : 1;
    const left = (width - this.size.width * this.scale) / 2;
    const top = (height - this.size.height * this.scale) / 2;
    this.rootElement.style.width = `${this.size.width}px`;
    this.rootElement.style.height = `${this.size.height}px`;
    this.rootElement.style.transform = `translate(${left}px, ${top}px) scale(${this.scale})`;
  }

  clear() {
    for (const view of this.views.values()) this.destroy(view);
    this.views.clear();
    this.animated.clear();
    this.tickers.clear();
    this.rootElement.replaceChildren();
    this.rootId = null;
  }

  applySnapshot(message) {
    const focused = document.activeElement;
    this.revealed = [];
    this.clear();
    if (message.screen) {
      this.size = { width: message.screen.width ?? 375, height: message.screen.height ?? 667 };
      this.fit();
    }
    this.insert(message.views ?? []);
    this.rootId = message.root;
    const root = this.views.get(message.root);
    if (root) this.rootElement.appendChild(root.el);
    this.onChange({ revealed: [], focused });
  }

  // Inserted views are made first with their full properties, then the changes are applied,
  // then removed views go: the order that keeps every subviews list resolvable.
  applyCommit(message) {
    const focused = document.activeElement;
    this.revealed = [];
    this.insert(message.inserted ?? []);
    for (const change of message.changed ?? []) {
      const view = this.views.get(change.id);
      if (view) this.setProps(view, change.props ?? {});
    }
    for (const id of message.removed ?? []) {
      const view = this.views.get(id);
      if (!view) continue;
      this.destroy(view);
      view.el.remove();
      this.views.delete(id);
    }
    this.onChange({ revealed: this.revealed, focused });
  }

  insert(list) {
    const made = [];
    for (const description of list) {
      if (this.views.has(description.id)) this.views.get(description.id).el.remove();
      const view = this.create(description);
      this.views.set(view.id, view);
      made.push([view, description.props ?? {}]);
    }
    for (const [view, props] of made) this.setProps(view, props);
  }

  create({ id, class: cls }) {
    const el = document.createElement('div');
    el.className = `view ${cls}`;
    el.dataset.id = String(id);
    el.dataset.class = cls;
    const view = { id, cls, el, props: {}, parts: {}, handler: handlerFor(cls), styled: {} };
    view.handler.create(view, this);
    if (view.handler.tick) this.tickers.add(view);
    return view;
  }

  destroy(view) {
    view.handler.destroy?.(view, this);
    this.animated.delete(view);
    this.tickers.delete(view);
  }

  setProps(view, props) {
    let classChanged = false;
    for (const [key, value] of Object.entries(props)) {
      if (key === 'hidden' && !value && view.props.hidden) this.revealed.push(view);
      view.props[key] = value;
      switch (key) {
        case 'name':
          if (value == null) delete view.el.dataset.name;
          else view.el.dataset.name = value;
          break;
        case 'hidden':
          view.el.classList.toggle('hidden', !!value);
          break;
        case 'clipsToBounds':
          view.el.classList.toggle('clips', !!value);
          break;
        case 'borderColor':
          view.el.style.borderColor = colorCss(value);
          break;
        case 'tag':
          view.el.dataset.tag = String(value);
          break;
        case 'subviews':
          this.arrange(view, value ?? []);
          break;
        case 'frame': case 'alpha': case 'transform': case 'backgroundColor': case 'cornerRadius':
        case 'borderWidth': case 'animations': case 'motion': case 'userInteraction': case 'tappable':
          break;
        default:
          classChanged = true;
      }
    }
    if (classChanged || !view.updated) {
      view.handler.update(view, this);
      view.updated = true;
    }
    const t = this.clock.now();
    this.style(view, t);
    if (isAnimating(view.props, t)) this.animated.add(view);
  }

  // Puts the subviews' elements in order (back to front) after the view's own content, moving
  // as few as possible: a moved iframe or video would reload.
  arrange(view, ids) {
    const wanted = ids.map((id) => this.views.get(id)).filter(Boolean).map((child) => child.el);
    const wantedSet = new Set(wanted);
    for (const child of [...view.el.children]) {
      if (child.classList.contains('view') && !wantedSet.has(child)) child.remove();
    }
    let current = view.el.querySelector(':scope > .view');
    for (const element of wanted) {
      if (element === current) {
        current = current.nextElementSibling;
        continue;
      }
      view.el.insertBefore(element, current);
    }
  }

  // Writes the view's presentation at app time t into its element's style (only what changed).
  style(view, t) {
    const shown = presentation(view.props, t);
    const [x, y, w, h] = shown.frame ?? [0, 0, 0, 0];
    const [sx, sy] = shown.transform ?? [1, 1];
    const values = {
      left: `${x}px`,
      top: `${y}px`,
      width: `${Math.max(0, w)}px`,
      height: `${Math.max(0, h)}px`,
      opacity: String(shown.alpha),
      transform: sx === 1 && sy === 1 ? '' : `scale(${sx}, ${sy})`,
      // A scaled view is drawn as one layer, scaled as a picture: a pop-over's panel springs in
      // without its text being drawn anew on every frame. At rest it is drawn crisp again.
      willChange: sx === 1 && sy === 1 ? '' : 'transform',
      backgroundColor: colorCss(shown.backgroundColor),
      borderRadius: shown.cornerRadius ? `${shown.cornerRadius}px` : '',
      borderWidth: shown.borderWidth ? `${shown.borderWidth}px` : '',
    };
    const styled = view.styled;
    for (const key in values) {
      if (styled[key] !== values[key]) {
        view.el.style[key] = values[key];
        styled[key] = values[key];
      }
    }
  }

  frame(now) {
    const started = performance.now();
    const t = this.clock.now();
    this.frameTime = t; // the app time this frame shows (measurements compare drawings with it)
    const dt = this.lastFrame === null ? 0 : (now - this.lastFrame) / 1000;
    for (const view of this.animated) {
      this.style(view, t);
      if (!isAnimating(view.props, t)) this.animated.delete(view);
    }
    for (const view of this.tickers) {
      if (this.isShown(view)) view.handler.tick(view, t, dt, this.scale);
    }
    if (this.lastFrame !== null) record(this.frameIntervals, now - this.lastFrame);
    record(this.frameWork, performance.now() - started);
    this.lastFrame = now;
    requestAnimationFrame((next) => this.frame(next));
  }

  // On screen: in the tree and neither it nor an ancestor hidden.
  isShown(view) {
    for (let element = view.el; element && element !== this.rootElement; element = element.parentElement) {
      if (element.classList.contains('hidden')) return false;
    }
    return view.el.isConnected;
  }

  // Whether a touch (or a key) may reach the view: it and every ancestor shown, opaque enough,
  // interactive.
  reachable(view) {
    for (let current = view; current; current = this.parentOf(current)) {
      const { props } = current;
      if (props.hidden || (props.alpha ?? 1) < 0.01 || props.userInteraction === false) return false;
    }
    return view.el.isConnected;
  }

  viewOf(element) {
    const el = element?.closest?.('.view');
    return el ? this.views.get(Number(el.dataset.id)) : undefined;
  }

  parentOf(view) {
    return this.viewOf(view.el.parentElement);
  }
}

function record(list, value) {
  list.push(value);
  if (list.length > FRAME_SAMPLES) list.shift();
}
