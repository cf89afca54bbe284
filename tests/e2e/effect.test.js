// The falling-particle effect behind the main screen, in a real browser against the real app
// (`nimbrel run`): it moves, only it moves outside the animated views, on a tablet-sized window the
// tablet's file is the one loaded, and the page's frames with it running are measured.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { resultsDir, startApp, startBrowser, view } from './harness.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

const PHONE = { width: 375, height: 667 };
const TABLET = { width: 1024, height: 1366 };
const PHONE_FILE = 'falling boxes.ped';
const TABLET_FILE = 'falling boxes ipad.ped';
// Views that move on their own: the weather icon's page and the start hint (growing, then shrinking).
const ANIMATED = ['weatherIconWebView', 'startHelpText'];

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// A user past the welcome video (it would cover the main screen), on a fresh data folder.
async function withApp(run) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-effect-'));
  fs.writeFileSync(path.join(dataDir, 'settings.json'), JSON.stringify({ firstRun: true }));
  const app = await startApp({ layout: null, dataDir, extra: ['--audio-out', 'null'] });
  try {
    return await run(app);
  } finally {
    await app.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

// The page at a window size from its first message on (the size decides phone or tablet), with
// the effect of `file` drawing particles.
async function openAt(app, size, file) {
  const page = await browser.context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await page.setViewportSize(size);
  await page.goto(app.address);
  await page.waitForFunction(() => Number(document.body.dataset.snapshots ?? 0) >= 1);
  await view(page, 'currentStormLabel').waitFor();
  await page.waitForFunction((name) => {
    const effect = [...window.nimbrel.screen.views.values()].find((v) => v.props.name === name);
    return effect?.renderer?.image && effect.renderer.particles.length > 20;
  }, file, { timeout: 20000 });
  return page;
}

const particleCount = (page, file) => page.evaluate((name) =>
  [...window.nimbrel.screen.views.values()].find((v) => v.props.name === name).renderer.particles.length, file);

// Waits until the app's clock (the page's copy of it) has moved on by `seconds`.
async function appSecondsLater(page, seconds) {
  const from = await page.evaluate(() => window.nimbrel.clock.now());
  await page.waitForFunction((t) => window.nimbrel.clock.now() >= t, from + seconds, { polling: 50 });
}

async function rectOf(page, name) {
  const box = await view(page, name).first().boundingBox();
  return box && { x: box.x, y: box.y, width: box.width, height: box.height };
}

// Pixels that differ between two screenshots (any channel by more than 8 of 255), decoded by the
// browser in a page of its own: those inside `within`, outside every rectangle of `ignored`, and
// how they spread over the thirds of `within` from top to bottom; and those outside `within`.
async function differences(first, second, within, ignored) {
  const scratch = await browser.context.newPage();
  try {
    return await scratch.evaluate(async ({ a, b, within, ignored }) => {
      const pixelsOf = async (base64) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        return context.getImageData(0, 0, image.width, image.height);
      };
      const [one, two] = [await pixelsOf(a), await pixelsOf(b)];
      const inside = (r, x, y) => x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      // The container's edges fall between pixels when the screen is scaled (a letterboxed
      // tablet): the pixel that an edge crosses, and its smoothed neighbour, belong to it too.
      const left = Math.floor(within.x) - 1;
      const top = Math.floor(within.y) - 1;
      within = { x: left, y: top, width: Math.ceil(within.x + within.width) + 1 - left, height: Math.ceil(within.y + within.height) + 1 - top };
      const result = { inside: 0, outside: 0, thirds: [0, 0, 0] };
      for (let y = 0; y < one.height; ++y) {
        for (let x = 0; x < one.width; ++x) {
          const i = (y * one.width + x) * 4;
          let changed = false;
          for (let c = 0; c < 3; ++c) if (Math.abs(one.data[i + c] - two.data[i + c]) > 8) changed = true;
          if (!changed || ignored.some((r) => inside(r, x, y))) continue;
          if (inside(within, x, y)) {
            result.inside += 1;
            result.thirds[Math.min(2, Math.floor((3 * (y - within.y)) / within.height))] += 1;
          } else {
            result.outside += 1;
          }
        }
      }
      return result;
    }, { a: first.toString('base64'), b: second.toString('base64'), within, ignored });
  } finally {
    await scratch.close();
  }
}

// Two screenshots a second apart (of app time), compared.
async function changesOverASecond(page, within, ignored, keep) {
  const first = await page.screenshot();
  await appSecondsLater(page, 1);
  const second = await page.screenshot();
  if (keep) fs.writeFileSync(path.join(artefacts, keep), second);
  return differences(first, second, within, ignored);
}

describe('falling-particle effect', () => {
  test('on a phone the effect moves over the whole screen and is all that moves outside the animated views', async () => {
    await withApp(async (app) => {
      const page = await openAt(app, PHONE, PHONE_FILE);
      assert.equal(await view(page, TABLET_FILE).count(), 0);
      const container = await rectOf(page, 'effectinView');
      const ignored = (await Promise.all(ANIMATED.map((name) => rectOf(page, name)))).filter(Boolean);

      const moving = await changesOverASecond(page, container, ignored, 'effect-phone.png');
      assert.ok(moving.inside > 300, `the effect moved: ${JSON.stringify(moving)}`);
      assert.ok(moving.thirds.every((count) => count > 30), `from top to bottom: ${JSON.stringify(moving.thirds)}`);
      assert.equal(moving.outside, 0);

      // The streaks fall on screen, faster and faster: the file's negative y acceleration in the
      // flipped view. One particle followed, its place mapped to the window through the transform
      // the browser applies.
      const onScreen = () => page.evaluate((name) => {
        const effect = [...window.nimbrel.screen.views.values()].find((v) => v.props.name === name);
        window.followed ??= effect.renderer.particles.at(-1);
        const box = effect.el.querySelector('canvas').getBoundingClientRect();
        const height = effect.props.frame[3];
        const flip = new DOMMatrix(getComputedStyle(effect.el).transform).d < 0 ? -1 : 1;
        const pixels = box.height / height;
        const { y, vy } = window.followed;
        return { y: box.top + (flip < 0 ? height - y : y) * pixels, speed: flip * vy * pixels };
      }, PHONE_FILE);
      const samples = [];
      for (let i = 0; i < 3; ++i) {
        samples.push(await onScreen());
        await appSecondsLater(page, 0.3);
      }
      const [a, b, c] = samples;
      assert.ok(a.speed > 0 && b.y > a.y && c.y > b.y && b.speed > a.speed && c.speed > b.speed,
        `falls faster and faster: ${JSON.stringify(samples)}`);

      // Without the effect's drawing, nothing outside the animated views changes.
      await page.evaluate((name) => {
        document.querySelector(`[data-name="${name}"] canvas`).style.visibility = 'hidden';
      }, PHONE_FILE);
      const still = await changesOverASecond(page, container, ignored);
      assert.deepEqual(still, { inside: 0, outside: 0, thirds: [0, 0, 0] });
      await page.close();
    });
  });

  test("on a tablet-sized window the tablet's file is loaded, and nothing moves outside its container", async () => {
    await withApp(async (app) => {
      const page = await openAt(app, TABLET, TABLET_FILE);
      assert.equal(await view(page, PHONE_FILE).count(), 0);
      const container = await rectOf(page, 'effectinView');
      // The screen is letterboxed: there is room beside it.
      assert.ok(container.x > 100, `letterboxed: ${JSON.stringify(container)}`);
      const ignored = (await Promise.all(ANIMATED.map((name) => rectOf(page, name)))).filter(Boolean);
      const moving = await changesOverASecond(page, container, ignored, 'effect-tablet.png');
      assert.ok(moving.inside > 300, `the effect moved: ${JSON.stringify(moving)}`);
      assert.equal(moving.outside, 0);
      await page.close();
    });
  });

  // Figures for the record (frame times depend on the machine: nothing asserted).
  test('frames on the main screen with the effect running are measured', async () => {
    await withApp(async (app) => {
      const page = await openAt(app, PHONE, PHONE_FILE);
      // Past the first lifetimes: the count has settled.
      await appSecondsLater(page, 4);
      await page.evaluate(() => { window.nimbrel.screen.frameIntervals.length = 0; window.nimbrel.screen.frameWork.length = 0; });
      const counts = [];
      for (let i = 0; i < 10; ++i) {
        await appSecondsLater(page, 0.5);
        counts.push(await particleCount(page, PHONE_FILE));
      }
      const frames = await page.evaluate(() => ({ intervals: [...window.nimbrel.screen.frameIntervals], work: [...window.nimbrel.screen.frameWork] }));
      const sorted = (list) => [...list].sort((a, b) => a - b);
      const p95 = (list) => sorted(list)[Math.min(list.length - 1, Math.floor(list.length * 0.95))];
      const median = (list) => sorted(list)[Math.floor(list.length / 2)];
      const measurement = {
        viewport: '375x667',
        frames: frames.intervals.length,
        frameIntervalP95Ms: Number(p95(frames.intervals).toFixed(2)),
        frameIntervalMedianMs: Number(median(frames.intervals).toFixed(2)),
        pageWorkP95Ms: Number(p95(frames.work).toFixed(3)),
        particlesMin: Math.min(...counts),
        particlesMax: Math.max(...counts),
        particlesMedian: median(counts),
      };
      fs.writeFileSync(path.join(resultsDir, 'effect-measurements.json'), JSON.stringify(measurement, null, 2));
      console.log('main screen effect measurement:', JSON.stringify(measurement));
      assert.ok(measurement.particlesMin > 0);
      await page.close();
    });
  });
});
