// A web page in a frame; every load request of the app (loadCount) reloads it. Assistive
// technology reads it by its label, or skips it when it has none (an illustration).

import { labelOf, setAria } from '../accessibility.js';
import { resourceUrl } from '../resources.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('WebView', {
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
    const label = labelOf(view);
    setAria(parts.frame, 'title', label);
    setAria(parts.frame, 'aria-hidden', label ? null : 'true');
    const url = resourceUrl(props.url);
    if (props.loadCount !== view.loadCount || (url ?? '') !== (parts.frame.getAttribute('src') ?? '')) {
      view.loadCount = props.loadCount;
      if (url) parts.frame.src = url;
      else parts.frame.removeAttribute('src');
    }
  },
});
