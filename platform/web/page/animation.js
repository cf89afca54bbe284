// Presentation values: what a view shows at an app time, from its model properties, its running
// animations and its gravity motion (PROTOCOL.md "Animations" and "Gravity").

import { curveProgress } from './curves.js';

// Under prefers-reduced-motion the page shows the same states without the movement: a view
// animation that scales a view (a pop, a shrink) fades it in or out at the larger of its two
// scales instead, and springs settle without overshooting (ease-out).
const reducedMotionQuery = typeof matchMedia === 'function' ? matchMedia('(prefers-reduced-motion: reduce)') : null;
const EASE_OUT = { type: 'bezier', points: [0, 0, 0.58, 1] };

export function reducedMotion() {
  return reducedMotionQuery?.matches ?? false;
}

// How fast ambient motion (particles, rain drawn by the page) runs: a quarter of its speed under
// reduced motion, so the scene stays but only drifts.
export function ambientSpeed() {
  return reducedMotion() ? 0.25 : 1;
}

function mix(from, to, p) {
  if (Array.isArray(from) && Array.isArray(to)) return from.map((value, i) => value + (to[i] - value) * p);
  return from + (to - from) * p;
}

// A view animation: `from` before it begins, `to` once over, the curve in between.
export function viewAnimationValue(animation, t) {
  const elapsed = t - animation.begin;
  if (elapsed < 0) return animation.from;
  if (elapsed >= animation.duration) return animation.to;
  if (animation.from == null || animation.to == null) return animation.to;
  const curve = animation.curve?.type === 'spring' && reducedMotion() ? EASE_OUT : animation.curve;
  return mix(animation.from, animation.to, curveProgress(curve, elapsed, animation.duration));
}

// A scaling view animation without movement: {transform, opacity} at app time t.
function scaleAsFade(animation, t) {
  const area = (scale) => Math.abs(scale[0] * scale[1]);
  const { from, to } = animation;
  const elapsed = t - animation.begin;
  if (!Array.isArray(from) || !Array.isArray(to) || area(from) === area(to)) {
    return { transform: elapsed >= 0 ? to : from, opacity: 1 };
  }
  const u = animation.duration > 0 ? Math.min(1, Math.max(0, elapsed / animation.duration)) : 1;
  const growing = area(to) > area(from);
  return { transform: growing ? to : from, opacity: growing ? u : 1 - u };
}

// A layer animation, or undefined when it is not running at t (the model value shows).
export function layerAnimationValue(animation, t) {
  const e = t - animation.begin;
  const cycle = animation.duration * (animation.autoreverses ? 2 : 1);
  const repeat = animation.repeat === 'forever' ? Infinity : (animation.repeat ?? 1);
  if (!(cycle > 0) || e < 0 || e >= cycle * repeat) return undefined;
  const l = e % cycle;
  const u = l < animation.duration ? l / animation.duration : (cycle - l) / animation.duration;
  return mix(animation.from, animation.to, curveProgress(animation.timing, u * animation.duration, animation.duration));
}

// True while any animation of the view may still change what it shows after time t.
export function isAnimating(props, t) {
  if (props.motion) return true;
  for (const animation of Object.values(props.animations ?? {})) {
    if (animation.kind === 'layer') {
      if (animation.repeat === 'forever') return true;
      const cycle = animation.duration * (animation.autoreverses ? 2 : 1);
      if (t < animation.begin + cycle * (animation.repeat ?? 1)) return true;
    } else if (t < animation.begin + animation.duration) {
      return true;
    }
  }
  return false;
}

// {frame, alpha, transform, backgroundColor, cornerRadius, borderWidth} at app time t.
// Precedence: a layer animation over a view animation over the model value.
export function presentation(props, t) {
  const animations = props.animations ?? {};
  const out = {
    frame: props.frame,
    alpha: props.alpha,
    transform: props.transform,
    backgroundColor: props.backgroundColor,
    cornerRadius: props.cornerRadius,
    borderWidth: props.borderWidth,
  };
  let fade = 1;
  for (const [key, property] of [['@frame', 'frame'], ['@alpha', 'alpha'], ['@transform', 'transform'],
    ['@backgroundColor', 'backgroundColor']]) {
    const animation = animations[key];
    if (!animation || animation.kind === 'layer') continue;
    if (property === 'transform' && reducedMotion()) {
      const still = scaleAsFade(animation, t);
      out.transform = still.transform;
      fade = still.opacity;
    } else {
      out[property] = viewAnimationValue(animation, t);
    }
  }
  if (props.motion && out.frame) {
    const { start, velocity = [0, 0], acceleration = [0, 0] } = props.motion;
    const dt = Math.max(0, t - start);
    const [x, y, w, h] = out.frame;
    out.frame = [x + velocity[0] * dt + 0.5 * acceleration[0] * dt * dt,
      y + velocity[1] * dt + 0.5 * acceleration[1] * dt * dt, w, h];
  }
  for (const animation of Object.values(animations)) {
    if (animation.kind !== 'layer') continue;
    const value = layerAnimationValue(animation, t);
    if (value === undefined) continue;
    const [sx, sy] = out.transform ?? [1, 1];
    switch (animation.keyPath) {
      case 'opacity': out.alpha = value; break;
      case 'transform.scale': out.transform = [value, value]; break;
      case 'transform.scale.x': out.transform = [value, sy]; break;
      case 'transform.scale.y': out.transform = [sx, value]; break;
      case 'cornerRadius': out.cornerRadius = value; break;
      case 'borderWidth': out.borderWidth = value; break;
      default: break;
    }
  }
  out.alpha = Math.min(1, Math.max(0, out.alpha ?? 1)) * fade;
  return out;
}
