// Touches on the screen become the app's events (PROTOCOL.md "Inbound messages"). How a touch on
// a view works is its class's (the handler's `touch`): taps, drags (with tracking began/ended
// around them), segment choices, or the class's own input; any view with `tappable` takes taps.
// Hit testing follows the protocol: the front-most view under the point that takes touches,
// skipping hidden and transparent views and subtrees with user interaction off.

// How a touch on the view works, or null when it takes none.
function touchOf(view) {
  return view.handler.touch ?? (view.props.tappable ? 'tap' : null);
}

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

  hit(clientX, clientY) {
    const seen = new Set();
    for (const element of document.elementsFromPoint(clientX, clientY)) {
      const view = this.screen.viewOf(element);
      if (!view || seen.has(view)) continue;
      seen.add(view);
      if (touchOf(view) && this.screen.reachable(view)) return view;
    }
    return null;
  }

  down(event) {
    if (!event.isPrimary || this.gesture) return;
    const view = this.hit(event.clientX, event.clientY);
    if (!view) return;
    const touch = touchOf(view);
    if (touch === 'own') return;
    event.preventDefault();
    const send = (message) => this.screen.sendEvent({ ...message, view: view.id });
    if (touch === 'drag') {
      this.screen.rootElement.setPointerCapture(event.pointerId);
      this.gesture = { kind: 'drag', view, send, pending: null };
      send({ type: 'trackingBegan' });
      this.drag(event.clientX);
    } else if (touch === 'choose') {
      this.gesture = { kind: 'choose', view, send };
    } else {
      view.el.classList.add('pressed');
      this.gesture = { kind: 'tap', view, send };
    }
  }

  drag(clientX) {
    const { view, send } = this.gesture;
    const value = view.handler.valueAt(view, clientX);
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
    } else if (gesture.kind === 'choose') {
      const index = view.handler.indexAt(view, event.clientX, event.clientY);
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
