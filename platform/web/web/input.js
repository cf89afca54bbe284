// Touches on the screen become the app's events (PROTOCOL.md "Inbound messages"): taps on buttons
// and tappable views, drags on sliders and volume views (with tracking began/ended around them),
// segment choices. Hit testing follows the protocol: the front-most button or tappable view under
// the point, skipping hidden and transparent views and subtrees with user interaction off.

import { SegmentedHandler, SliderHandler } from './views.js';

const CONTROLS = new Set(['Slider', 'VolumeView', 'SegmentedControl', 'DatePicker']);

export class Input {
  constructor(screen) {
    this.screen = screen;
    this.gesture = null;
    const root = screen.rootElement;
    root.addEventListener('pointerdown', (event) => this.down(event));
    root.addEventListener('pointermove', (event) => this.move(event));
    root.addEventListener('pointerup', (event) => this.up(event));
    root.addEventListener('pointercancel', () => this.cancel());
    root.addEventListener('lostpointercapture', () => this.cancel());
    for (const kind of ['pointerdown', 'keydown']) {
      window.addEventListener(kind, () => this.gestured(), { capture: true });
    }
  }

  gestured() {
    if (this.screen.userHasGestured) return;
    this.screen.userHasGestured = true;
    for (const view of this.screen.views.values()) view.handler.gesture?.(view);
  }

  // Whether a touch may reach the view: it and every ancestor shown, opaque enough, interactive.
  reachable(view) {
    for (let current = view; current; current = this.screen.parentOf(current)) {
      const { props } = current;
      if (props.hidden || (props.alpha ?? 1) < 0.01 || props.userInteraction === false) return false;
    }
    return view.el.isConnected;
  }

  hit(clientX, clientY) {
    const seen = new Set();
    for (const element of document.elementsFromPoint(clientX, clientY)) {
      const view = this.screen.viewOf(element);
      if (!view || seen.has(view)) continue;
      seen.add(view);
      const takesTouches = view.cls === 'Button' || view.props.tappable || CONTROLS.has(view.cls);
      if (takesTouches && this.reachable(view)) return view;
    }
    return null;
  }

  down(event) {
    if (!event.isPrimary || this.gesture) return;
    const view = this.hit(event.clientX, event.clientY);
    if (!view || view.cls === 'DatePicker') return; // the picker's own input handles itself
    event.preventDefault();
    const send = (message) => this.screen.sendEvent({ ...message, view: view.id });
    if (view.cls === 'Slider' || view.cls === 'VolumeView') {
      this.screen.rootElement.setPointerCapture(event.pointerId);
      this.gesture = { kind: 'drag', view, send, pending: null };
      send({ type: 'trackingBegan' });
      this.drag(event.clientX);
    } else if (view.cls === 'SegmentedControl') {
      this.gesture = { kind: 'segment', view, send };
    } else {
      view.el.classList.add('pressed');
      this.gesture = { kind: 'tap', view, send };
    }
  }

  drag(clientX) {
    const { view, send } = this.gesture;
    const value = SliderHandler.valueAt(view, clientX);
    view.dragValue = value;
    view.handler.update(view, this.screen);
    send({ type: 'valueChanged', value });
  }

  move(event) {
    const gesture = this.gesture;
    if (!gesture || !event.isPrimary) return;
    if (gesture.kind === 'drag') {
      // At most one value per frame.
      const coalesced = gesture.pending === null;
      gesture.pending = event.clientX;
      if (coalesced) {
        requestAnimationFrame(() => {
          if (this.gesture !== gesture || gesture.pending === null) return;
          this.drag(gesture.pending);
          gesture.pending = null;
        });
      }
    } else if (gesture.kind === 'tap') {
      gesture.view.el.classList.toggle('pressed', this.hit(event.clientX, event.clientY) === gesture.view);
    }
  }

  up(event) {
    const gesture = this.gesture;
    if (!gesture || !event.isPrimary) return;
    this.gesture = null;
    const { view, send } = gesture;
    if (gesture.kind === 'drag') {
      this.gesture = gesture;
      this.drag(event.clientX);
      this.gesture = null;
      send({ type: 'trackingEnded' });
      delete view.dragValue;
      view.handler.update(view, this.screen);
    } else if (gesture.kind === 'segment') {
      const index = SegmentedHandler.indexAt(view, event.clientX, event.clientY);
      if (index !== null) send({ type: 'valueChanged', value: index });
    } else {
      view.el.classList.remove('pressed');
      // A tap is a touch lifted inside the view it began on.
      if (this.hit(event.clientX, event.clientY) === view) send({ type: 'tap' });
    }
  }

  cancel() {
    const gesture = this.gesture;
    if (!gesture) return;
    this.gesture = null;
    gesture.view.el.classList.remove('pressed');
    if (gesture.kind === 'drag') {
      gesture.send({ type: 'trackingEnded' });
      delete gesture.view.dragValue;
      gesture.view.handler.update(gesture.view, this.screen);
    }
  }
}
