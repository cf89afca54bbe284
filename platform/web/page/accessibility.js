// Keyboard and assistive technology. Every control is a focusable element with a role and a label
// (each class's module sets them); keys operate controls by sending the events touches send
// (each class's `key`); and focus follows what the app shows: into what a key press opened, back
// to where it was when that goes again, and never onto views that a full-screen view taking
// touches covers, because no touch could reach them either (PROTOCOL.md "Hit testing").

const FOCUSABLE = '[tabindex]:not([tabindex="-1"]), input:not([tabindex="-1"])';
// A key press counts as having opened what the app shows in the commits that answer it.
const ANSWER_SECONDS = 1;

// Sets or removes an attribute: null or undefined removes it.
export function setAria(element, name, value) {
  if (value === null || value === undefined || value === '') {
    if (element.hasAttribute(name)) element.removeAttribute(name);
  } else if (element.getAttribute(name) !== String(value)) {
    element.setAttribute(name, String(value));
  }
}

// The view's own label from the layout, or null.
export function labelOf(view) {
  const label = view.props.accessibilityLabel;
  return typeof label === 'string' && label !== '' ? label : null;
}

// Whether keyboard focus may rest on the element: on the page, shown, not covered.
function usable(element) {
  return element.isConnected && !element.closest('.hidden') && !element.closest('[inert]');
}

function firstFocusable(element) {
  if (element.matches(FOCUSABLE) && usable(element)) return element;
  return [...element.querySelectorAll(FOCUSABLE)].find(usable) ?? null;
}

// A view of no size: no touch can land on it (a control kept off screen).
function empty(view) {
  const [, , width, height] = view.props.frame ?? [0, 0, 0, 0];
  return !(width > 0 && height > 0);
}

// Whether the child's frame covers all of its parent.
function covers(parent, child) {
  const [, , width, height] = parent.props.frame ?? [0, 0, 0, 0];
  const [x, y, w, h] = child.props.frame ?? [0, 0, 0, 0];
  return x <= 0 && y <= 0 && x + w >= width && y + h >= height;
}

export class Keyboard {
  constructor(screen) {
    this.screen = screen;
    this.openers = new Map(); // an element a key press revealed -> the element focused then
    this.activation = null; // the last key press that may open something: {element, at}
    this.blockers = []; // shown full-screen views taking touches, front-most last
    screen.rootElement.addEventListener('keydown', (event) => this.key(event));
  }

  key(event) {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Escape') {
      // Like a tap outside a pop-over: the front-most covering view gets the tap.
      const blocker = this.blockers[this.blockers.length - 1];
      if (blocker) {
        this.screen.sendEvent({ type: 'tap', view: blocker.id });
        event.preventDefault();
      }
      return;
    }
    const view = this.screen.viewOf(event.target);
    if (!view?.handler.key || !this.screen.reachable(view)) return;
    const send = (message) => this.screen.sendEvent({ ...message, view: view.id });
    const press = (message) => {
      this.activation = { element: document.activeElement, at: performance.now() };
      send(message);
    };
    if (view.handler.key(view, event, { send, press })) event.preventDefault();
  }

  // After a snapshot or commit: `revealed` are the views it un-hid, `focused` the element that had
  // focus before it.
  changed({ revealed, focused }) {
    this.updateCovered();
    if (this.activation && performance.now() - this.activation.at > ANSWER_SECONDS * 1000) this.activation = null;
    if (this.activation && this.focusRevealed(revealed)) return;
    if (focused && focused !== document.body && this.screen.rootElement.contains(focused) && !usable(focused)) {
      this.restore(focused);
    }
  }

  // Focus moves into the first revealed view that has a control (a pop-over, a menu's items).
  focusRevealed(revealed) {
    const shown = revealed.filter((view) => usable(view.el));
    shown.sort((a, b) => (a.el.compareDocumentPosition(b.el) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    for (const view of shown) {
      const target = firstFocusable(view.el);
      if (!target || target === this.activation.element) continue;
      this.openers.set(view.el, this.activation.element);
      this.activation = null;
      target.focus();
      return true;
    }
    return false;
  }

  // The focused element went away: back to what opened it, else the control before it.
  restore(lost) {
    for (const [container, opener] of this.openers) {
      if (!container.isConnected) {
        this.openers.delete(container);
        continue;
      }
      // Only when what was opened has gone; a control going inside it (an apply control) is not.
      if (!container.contains(lost) || usable(container)) continue;
      this.openers.delete(container);
      if (opener && usable(opener)) {
        opener.focus();
        return;
      }
    }
    const all = [...this.screen.rootElement.querySelectorAll(FOCUSABLE)].filter(usable);
    const before = lost.isConnected
      ? all.filter((element) => element.compareDocumentPosition(lost) & Node.DOCUMENT_POSITION_FOLLOWING)
      : [];
    (before[before.length - 1] ?? all[0])?.focus();
  }

  // Views behind a shown full-screen view that takes touches, and views of no size, are inert: out
  // of the focus order and hidden from assistive technology, as they are out of reach of touches.
  updateCovered() {
    const { views } = this.screen;
    const blockers = [];
    for (const parent of views.values()) {
      const children = (parent.props.subviews ?? []).map((id) => views.get(id)).filter(Boolean);
      let blocker = -1;
      for (let i = children.length - 1; i >= 0; --i) {
        const { props } = children[i];
        if (props.tappable && !props.hidden && (props.alpha ?? 1) >= 0.01 && props.userInteraction !== false
          && covers(parent, children[i])) {
          blocker = i;
          break;
        }
      }
      if (blocker >= 0 && this.screen.isShown(children[blocker])) blockers.push(children[blocker]);
      children.forEach((child, i) => {
        const inert = i < blocker || empty(child);
        if (child.el.inert !== inert) child.el.inert = inert;
      });
    }
    blockers.sort((a, b) => (a.el.compareDocumentPosition(b.el) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
    this.blockers = blockers;
  }
}
