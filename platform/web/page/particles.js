// Draws a ParticleView's emitter (PROTOCOL.md "ParticleView.emitter") on a canvas, one step per
// page frame. Particles are the page's own: every page draws its own random rain. They live in
// the view's own coordinates (y down, before the view's transform) and are clipped to the view;
// their z position is kept but not drawn (a flat projection, as the emitter lies in the screen).

const MAX_PARTICLES = 3000;
const spread = () => Math.random() * 2 - 1; // u uniform in [-1, 1]
const clamp01 = (value) => Math.min(1, Math.max(0, value));

// Tinted images are kept per colour, each component rounded to 1/32: colour ranges and speeds
// give every particle its own colour, and tinting anew for each would cost a canvas per draw.
const TINT_STEPS = 32;
const MOST_TINTS = 512;

export class ParticleRenderer {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.emitter = null;
    this.key = 'null';
    this.particles = []; // in order of birth, the oldest first
    this.owed = 0;
    this.image = null;
    this.tints = new Map();
  }

  setEmitter(emitter) {
    const key = JSON.stringify(emitter);
    if (key === this.key) return;
    this.key = key;
    this.emitter = emitter;
    this.particles = [];
    this.owed = 0;
    this.image = null;
    this.tints.clear();
    const cell = emitter?.cell;
    if (cell && typeof cell.image === 'string' && cell.image.startsWith('data:image/')) {
      const image = new Image();
      image.onload = () => {
        if (this.emitter === emitter) this.image = image;
      };
      image.src = cell.image;
    }
  }

  // A new particle: born on the emitter's shape, moving at its speed in the direction given by
  // longitude (in the x-y plane, 0 = +x, pi/2 = +y) and latitude (out of that plane, towards the
  // viewer), with its own lifetime, scale, spin and colour drawn from the ranges.
  spawn() {
    const { emitter } = this;
    const cell = emitter.cell;
    const [px, py] = emitter.position ?? [0, 0];
    const [sw, sh] = emitter.size ?? [0, 0];
    let x = px;
    let y = py;
    if (emitter.shape === 'rectangle') {
      x = px + spread() * sw / 2;
      y = py + spread() * sh / 2;
    } else if (emitter.shape === 'line') {
      x = px + spread() * sw / 2;
    }
    const speed = (cell.velocity ?? 0) + (cell.velocityRange ?? 0) * spread();
    const longitude = cell.longitude ?? 0;
    const latitude = cell.latitude ?? 0;
    const inPlane = speed * Math.cos(latitude);
    const [r, g, b, a] = cell.color ?? [1, 1, 1, 1];
    return {
      x, y, z: 0,
      vx: inPlane * Math.cos(longitude),
      vy: inPlane * Math.sin(longitude),
      vz: speed * Math.sin(latitude),
      age: 0,
      lifetime: Math.max(0, (cell.lifetime ?? 0) + (cell.lifetimeRange ?? 0) * spread()),
      scale: (cell.scale ?? 1) + (cell.scaleRange ?? 0) * spread(),
      spin: (cell.spin ?? 0) + (cell.spinRange ?? 0) * spread(),
      angle: 0,
      color: [r + (cell.redRange ?? 0) * spread(), g + (cell.greenRange ?? 0) * spread(),
        b + (cell.blueRange ?? 0) * spread(), a + (cell.alphaRange ?? 0) * spread()],
    };
  }

  // Ages, moves and recolours the particles by dt seconds; births the ones the birth rate owes.
  advance(dt) {
    const cell = this.emitter.cell;
    const ax = cell.xAcceleration ?? 0;
    const ay = cell.yAcceleration ?? 0;
    const az = cell.zAcceleration ?? 0;
    const scaleSpeed = cell.scaleSpeed ?? 0;
    const speeds = [cell.redSpeed ?? 0, cell.greenSpeed ?? 0, cell.blueSpeed ?? 0, cell.alphaSpeed ?? 0];
    const alive = [];
    for (const particle of this.particles) {
      particle.age += dt;
      if (particle.age >= particle.lifetime) continue;
      particle.vx += ax * dt;
      particle.vy += ay * dt;
      particle.vz += az * dt;
      particle.x += particle.vx * dt;
      particle.y += particle.vy * dt;
      particle.z += particle.vz * dt;
      particle.scale += scaleSpeed * dt;
      particle.angle += particle.spin * dt;
      for (let i = 0; i < 4; ++i) particle.color[i] += speeds[i] * dt;
      alive.push(particle);
    }
    this.owed += Math.max(0, cell.birthRate ?? 0) * dt;
    while (this.owed >= 1 && alive.length < MAX_PARTICLES) {
      alive.push(this.spawn());
      this.owed -= 1;
    }
    if (this.owed >= 1) this.owed = 0;
    this.particles = alive;
  }

  step(dt, width, height, scale) {
    resize(this.canvas, width, height, scale);
    const context = this.context;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this.canvas.width, this.canvas.height);
    if (!this.emitter || !this.emitter.cell) return;
    this.advance(Math.min(Math.max(dt, 0), 0.1));

    // The drawing order: oldest first leaves the youngest on top, oldest last the oldest;
    // unordered and additive draw in order of birth (additive blending does not care).
    const order = this.emitter.order;
    const drawn = order === 'oldestLast' ? [...this.particles].reverse() : this.particles;
    const pixels = this.canvas.width / Math.max(1, width);
    context.setTransform(pixels, 0, 0, pixels, 0, 0);
    context.globalCompositeOperation = order === 'additive' ? 'lighter' : 'source-over';
    context.imageSmoothingEnabled = true;
    for (const particle of drawn) this.draw(particle, width, height);
    context.globalAlpha = 1;
    context.globalCompositeOperation = 'source-over';
  }

  draw(particle, width, height) {
    const context = this.context;
    const alpha = clamp01(particle.color[3]);
    if (alpha <= 0 || particle.scale <= 0) return;
    const image = this.image;
    // The image at one pixel per point, times the scale; a 4-point square without one.
    const w = image ? image.naturalWidth * particle.scale : 4 * particle.scale;
    const h = image ? image.naturalHeight * particle.scale : 4 * particle.scale;
    // Outside the view (the canvas clips it anyway): not drawn. The radius covers any rotation.
    const reach = Math.hypot(w, h) / 2;
    if (particle.x + reach < 0 || particle.x - reach > width || particle.y + reach < 0 || particle.y - reach > height) return;
    context.globalAlpha = alpha;
    if (!image) {
      const [r, g, b] = particle.color.map(clamp01);
      context.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
    }
    const rotated = particle.angle !== 0;
    if (rotated) {
      context.save();
      context.translate(particle.x, particle.y);
      context.rotate(particle.angle);
    }
    const left = rotated ? -w / 2 : particle.x - w / 2;
    const top = rotated ? -h / 2 : particle.y - h / 2;
    if (image) context.drawImage(this.tint(particle.color), left, top, w, h);
    else context.fillRect(left, top, w, h);
    if (rotated) context.restore();
  }

  // The image in the particle's colour (its components rounded to 1/TINT_STEPS).
  tint(color) {
    const steps = color.slice(0, 3).map((value) => Math.round(clamp01(value) * TINT_STEPS));
    const key = steps.join(',');
    let sprite = this.tints.get(key);
    if (!sprite) {
      if (this.tints.size >= MOST_TINTS) this.tints.clear();
      sprite = tinted(this.image, steps.map((step) => step / TINT_STEPS));
      this.tints.set(key, sprite);
    }
    return sprite;
  }
}

// The image multiplied by a colour, keeping the image's own transparency.
function tinted(image, [r, g, b]) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, image.naturalWidth);
  canvas.height = Math.max(1, image.naturalHeight);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  context.globalCompositeOperation = 'multiply';
  context.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.globalCompositeOperation = 'destination-in';
  context.drawImage(image, 0, 0);
  return canvas;
}

// Keeps the canvas's pixel size matched to its size on screen (points × screen scale × device
// pixels), within reason.
export function resize(canvas, width, height, scale) {
  const density = Math.min(3, Math.max(0.25, scale * (window.devicePixelRatio || 1)));
  const w = Math.max(1, Math.round(width * density));
  const h = Math.max(1, Math.round(height * density));
  if (canvas.width !== w) canvas.width = w;
  if (canvas.height !== h) canvas.height = h;
}
