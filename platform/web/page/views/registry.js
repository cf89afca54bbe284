// How the page draws each view class (PROTOCOL.md "Properties"), one module per class, each
// registering its handler under the class's protocol name. A handler builds the class's own
// content inside the view's element (behind its subviews) and updates it when a property changes;
// geometry, visibility, colour and animations common to every class are the Screen's.
//
// A handler: create(view, screen), update(view, screen), and optionally
//   destroy(view, screen)          the view leaves the page
//   tick(view, t, dt, scale)       every frame while the view is shown
//   gesture(view)                  the user's first gesture on the page (media may start)
//   touch                          how a touch on it works: 'tap', 'drag' (with valueAt), 'choose'
//                                  (with indexAt) or 'own' (its element handles input itself).
//                                  Without one, a view takes taps only when `tappable`.

const classes = new Map();

// Views of a class the page does not know draw as plain views (their common properties only).
export const Plain = { create() {}, update() {} };

export function registerViewClass(name, handler) {
  classes.set(name, handler);
}

export function handlerFor(name) {
  return classes.get(name) ?? Plain;
}

export function registeredViewClasses() {
  return [...classes.keys()];
}

// An element of the view's own content, placed before the subviews' elements so subviews stay
// in front.
export function part(view, tag, className) {
  const element = document.createElement(tag);
  element.className = className;
  view.el.insertBefore(element, view.el.querySelector(':scope > .view'));
  return element;
}
