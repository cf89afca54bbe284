// The ready-made weather animation of a WeatherView: rain streaks over a dark sky, with a
// lightning flash now and then.

import { resize } from './particles.js';

const SKY = 'linear-gradient(rgb(11, 16, 32), rgb(29, 38, 54))';

export class WeatherRenderer {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.animation = null;
    this.drops = [];
    this.untilFlash = 2 + Math.random() * 4;
    this.flash = 0;
    this.bolt = null;
  }

  setAnimation(animation) {
    this.animation = animation;
  }

  step(dt, width, height, scale) {
    // Soft streaks need no more than a canvas pixel per point: a full-screen canvas at the screen's
    // own density costs several times the drawing and compositing each frame.
    resize(this.canvas, width, height, Math.min(scale, 1));
    const context = this.context;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.clearRect(0, 0, this.canvas.width, this.canvas.height);
    const raining = this.animation === 'rainWithLightning' && width > 0 && height > 0;
    // The sky is the canvas's own background, drawn once by the compositor rather than filled
    // into the canvas on every frame.
    const background = raining ? SKY : '';
    if (this.canvas.style.background !== background) this.canvas.style.background = background;
    if (!raining) return;
    dt = Math.min(Math.max(dt, 0), 0.1);
    const pixels = this.canvas.width / width;
    context.setTransform(pixels, 0, 0, pixels, 0, 0);

    const wanted = Math.round(width * height / 900);
    while (this.drops.length < wanted) this.drops.push(this.drop(width, height, true));
    this.drops.length = Math.min(this.drops.length, wanted);
    context.strokeStyle = 'rgba(174, 194, 224, 0.55)';
    context.lineWidth = 1;
    context.beginPath();
    for (let i = 0; i < this.drops.length; ++i) {
      const drop = this.drops[i];
      drop.y += drop.speed * dt;
      drop.x += drop.speed * 0.15 * dt;
      if (drop.y > height) this.drops[i] = this.drop(width, height, false);
      context.moveTo(drop.x, drop.y);
      context.lineTo(drop.x + drop.length * 0.15, drop.y + drop.length);
    }
    context.stroke();

    this.untilFlash -= dt;
    if (this.untilFlash <= 0) {
      this.flash = 1;
      this.bolt = this.makeBolt(width, height);
      this.untilFlash = 3 + Math.random() * 6;
    }
    if (this.flash > 0) {
      // Two pulses as it fades.
      const pulse = this.flash * (0.6 + 0.4 * Math.abs(Math.sin(this.flash * 9)));
      context.fillStyle = `rgba(220, 230, 255, ${0.45 * pulse})`;
      context.fillRect(0, 0, width, height);
      if (this.bolt) {
        context.strokeStyle = `rgba(255, 255, 255, ${pulse})`;
        context.lineWidth = 2;
        context.beginPath();
        this.bolt.forEach(([x, y], i) => (i === 0 ? context.moveTo(x, y) : context.lineTo(x, y)));
        context.stroke();
      }
      this.flash = Math.max(0, this.flash - dt / 0.6);
    }
  }

  drop(width, height, anywhere) {
    return {
      x: Math.random() * width * 1.1 - width * 0.1,
      y: anywhere ? Math.random() * height : -20 - Math.random() * 40,
      length: 8 + Math.random() * 12,
      speed: 500 + Math.random() * 300,
    };
  }

  makeBolt(width, height) {
    const points = [];
    let x = width * (0.2 + Math.random() * 0.6);
    for (let y = 0; y < height * 0.6; y += height / 14) {
      points.push([x, y]);
      x += (Math.random() - 0.5) * width * 0.12;
    }
    return points;
  }
}
