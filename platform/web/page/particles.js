// Draws a ParticleView's emitter (PROTOCOL.md "ParticleView.emitter") on a canvas, one step per
// page frame. Particles are the page's own: every page draws its own random rain.

const MAX_PARTICLES = 3000;
const spread = () => Math.random() * 2 - 1; // u uniform in [-1, 1]
const clamp01 = (value) => Math.min(1, Math.max(0, value));

export class ParticleRenderer {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.emitter = null;
    this.key = 'null';
    this.particles = [];
    this.owed = 0;
    this.sprite = null;
  }

  setEmitter(emitter) {
    const key = JSON.stringify(emitter);
    if (key === this.key) return;
    this.key = key;
    this.emitter = emitter;
    this.particles = [];
    this.owed = 0;
    this.sprite = null;
    const cell = emitter?.cell;
    if (cell && typeof cell.image === 'string' && cell.image.startsWith('data:image/')) {
      const image = new Image();
      image.onload = () => {
        if (this.emitter === emitter) this.sprite = tinted(image, cell.color ?? [1, 1, 1, 1]);
      };
      image.src = cell.image;
    }
  }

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
    const angle = cell.longitude ?? 0;
    const [r, g, b, a] = cell.color ?? [1, 1, 1, 1];
    return {
      x, y,
      vx: speed * Math.cos(angle),
      vy: speed * Math.sin(angle),
      age: 0,
      lifetime: Math.max(0, (cell.lifetime ?? 0) + (cell.lifetimeRange ?? 0) * spread()),
      scale: (cell.scale ?? 1) + (cell.scaleRange ?? 0) * spread(),
      spin: (cell.spin ?? 0) + (cell.spinRange ?? 0) * spread(),
      angle: 0,
      color: [r + (cell.redRange ?? 0) * spread(), g + (cell.greenRange ?? 0) * spread(),
        b + (cell.blueRange ?? 0) * spread(), a + (cell.alphaRange ?? 0) * spread()],
    };
  }

  step(dt, width, height, scale) {
    resize(this.canvas, width, height, scale);
    const context = this.context;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this.canvas.width, this.canvas.height);
    if (!this.emitter || !this.emitter.cell) return;
    const cell = this.emitter.cell;
    dt = Math.min(Math.max(dt, 0), 0.1);

    this.owed += (cell.birthRate ?? 0) * dt;
    while (this.owed >= 1 && this.particles.length < MAX_PARTICLES) {
      this.particles.push(this.spawn());
      this.owed -= 1;
    }
    if (this.owed >= 1) this.owed = 0;

    const ax = cell.xAcceleration ?? 0;
    const ay = cell.yAcceleration ?? 0;
    const speeds = [cell.redSpeed ?? 0, cell.greenSpeed ?? 0, cell.blueSpeed ?? 0, cell.alphaSpeed ?? 0];
    const alive = [];
    for (const particle of this.particles) {
      particle.age += dt;
      if (particle.age >= particle.lifetime) continue;
      particle.vx += ax * dt;
      particle.vy += ay * dt;
      particle.x += particle.vx * dt;
      particle.y += particle.vy * dt;
      particle.scale += (cell.scaleSpeed ?? 0) * dt;
      particle.angle += particle.spin * dt;
      for (let i = 0; i < 4; ++i) particle.color[i] += speeds[i] * dt;
      alive.push(particle);
    }
    if (this.emitter.order === 'oldestFirst') alive.reverse();
    this.particles = alive;

    const pixels = this.canvas.width / Math.max(1, width);
    context.setTransform(pixels, 0, 0, pixels, 0, 0);
    context.globalCompositeOperation = this.emitter.order === 'additive' ? 'lighter' : 'source-over';
    for (const particle of alive) {
      const alpha = clamp01(particle.color[3]);
      if (alpha <= 0 || particle.scale <= 0) continue;
      context.globalAlpha = alpha;
      if (this.sprite) {
        const w = this.sprite.width * particle.scale;
        const h = this.sprite.height * particle.scale;
        if (particle.angle !== 0) {
          context.save();
          context.translate(particle.x, particle.y);
          context.rotate(particle.angle);
          context.drawImage(this.sprite, -w / 2, -h / 2, w, h);
          context.restore();
        } else {
          context.drawImage(this.sprite, particle.x - w / 2, particle.y - h / 2, w, h);
        }
      } else {
        const [r, g, b] = particle.color.map(clamp01);
        context.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
        const size = 4 * particle.scale;
        context.fillRect(particle.x - size / 2, particle.y - size / 2, size, size);
      }
    }
    context.globalAlpha = 1;
    context.globalCompositeOperation = 'source-over';
  }
}

// The image multiplied by the cell's colour, keeping the image's own transparency.
function tinted(image, [r, g, b]) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, image.naturalWidth);
  canvas.height = Math.max(1, image.naturalHeight);
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  context.globalCompositeOperation = 'multiply';
  context.fillStyle = `rgb(${clamp01(r) * 255}, ${clamp01(g) * 255}, ${clamp01(b) * 255})`;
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
