// Timing curves, the same as the app's (platform/ui/AnimationCurve.cpp; PROTOCOL.md "Animations").
// Every step mirrors the C++ code so both sides agree to within 1e-7.

function bezierAt(s, a, b) {
  const inverse = 1 - s;
  return 3 * inverse * inverse * s * a + 3 * inverse * s * s * b + s * s * s;
}

function bezierSlope(s, a, b) {
  const inverse = 1 - s;
  return 3 * inverse * inverse * a + 6 * inverse * s * (b - a) + 3 * s * s * (1 - b);
}

// The CSS cubic Bézier through (0,0), (x1,y1), (x2,y2), (1,1) at time fraction u.
export function bezierProgress([x1, y1, x2, y2], u) {
  u = Math.min(1, Math.max(0, u));
  if (u === 0 || u === 1 || (x1 === y1 && x2 === y2)) return u; // the ends, and the straight line, are exact
  let s = u;
  for (let step = 0; step < 8; ++step) {
    const error = bezierAt(s, x1, x2) - u;
    if (Math.abs(error) < 1e-7) return bezierAt(s, y1, y2);
    const slope = bezierSlope(s, x1, x2);
    if (Math.abs(slope) < 1e-6) break;
    s -= error / slope;
    if (s < 0 || s > 1) break;
  }
  let low = 0;
  let high = 1;
  s = u;
  for (let step = 0; step < 64; ++step) {
    const x = bezierAt(s, x1, x2);
    if (Math.abs(x - u) < 1e-7) break;
    if (x < u) low = s;
    else high = s;
    s = (low + high) / 2;
  }
  return bezierAt(s, y1, y2);
}

// A spring that settles within `duration`: damping ratio `damping`, initial velocity `velocity`
// in whole distances per second. 0 at elapsed 0, 1 from `duration` on; overshoots when damping < 1.
export function springProgress(duration, damping, velocity, elapsed) {
  if (duration <= 0 || elapsed >= duration) return 1;
  if (elapsed <= 0) return 0;
  const t = elapsed;
  const v0 = velocity;
  if (damping < 1) {
    const zeta = Math.max(damping, 1e-6);
    const omega0 = Math.log(1000) / (zeta * duration);
    const omegaD = omega0 * Math.sqrt(1 - zeta * zeta);
    return 1 - Math.exp(-zeta * omega0 * t) *
      (Math.cos(omegaD * t) + ((zeta * omega0 - v0) / omegaD) * Math.sin(omegaD * t));
  }
  const omega0 = 9.23 / duration;
  return 1 - Math.exp(-omega0 * t) * (1 + (omega0 - v0) * t);
}

// Progress of a curve descriptor ({type:'linear'|'bezier'|'spring', ...}) at `elapsed` seconds
// into an animation of `duration` seconds.
export function curveProgress(curve, elapsed, duration) {
  if (curve && curve.type === 'spring') {
    return springProgress(duration, curve.damping ?? 1, curve.velocity ?? 0, elapsed);
  }
  const u = duration > 0 ? elapsed / duration : 1;
  if (curve && curve.type === 'bezier' && Array.isArray(curve.points)) return bezierProgress(curve.points, u);
  return Math.min(1, Math.max(0, u));
}
