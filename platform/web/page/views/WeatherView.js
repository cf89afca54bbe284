// The named weather animation, drawn by the page on a canvas.

import { WeatherRenderer } from '../weather.js';
import { ambientSpeed } from '../animation.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('WeatherView', {
  create(view) {
    view.parts.canvas = part(view, 'canvas', 'canvas');
    view.parts.canvas.setAttribute('aria-hidden', 'true');
    view.renderer = new WeatherRenderer(view.parts.canvas);
  },
  update(view) {
    view.renderer.setAnimation(view.props.animation ?? null);
  },
  tick(view, t, dt, scale) {
    const [, , width, height] = view.props.frame ?? [0, 0, 0, 0];
    view.renderer.step(dt * ambientSpeed(), width, height, scale);
  },
});
