// Particles from the view's emitter, simulated and drawn by the page on a canvas.

import { ParticleRenderer } from '../particles.js';
import { ambientSpeed } from '../animation.js';
import { part, registerViewClass } from './registry.js';

registerViewClass('ParticleView', {
  create(view) {
    view.parts.canvas = part(view, 'canvas', 'canvas');
    view.parts.canvas.setAttribute('aria-hidden', 'true');
    view.renderer = new ParticleRenderer(view.parts.canvas);
  },
  update(view) {
    view.renderer.setEmitter(view.props.emitter ?? null);
  },
  tick(view, t, dt, scale) {
    const [, , width, height] = view.props.frame ?? [0, 0, 0, 0];
    view.renderer.step(dt * ambientSpeed(), width, height, scale);
  },
});
