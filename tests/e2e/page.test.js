// The page in a real browser against the real app on the gallery layout.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { openPage, resultsDir, startApp, startBrowser, view } from './harness.js';

const samples = JSON.parse(fs.readFileSync(new URL('./curve-samples.json', import.meta.url)));

// The text of a label as the page shows it.
const textOf = (page, name) => view(page, name).locator('.label-text').textContent();

// The app's clock as the page sees it.
const appNow = (page) => page.evaluate(() => window.nimbrel.clock.now());
const waitForAppTime = (page, time) => page.waitForFunction((t) => window.nimbrel.clock.now() >= t, time);

describe('the page on the gallery', () => {
  let app;
  let browser;
  before(async () => {
    app = await startApp();
    browser = await startBrowser();
  });
  after(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('renders every view class on the letterboxed screen', async () => {
    const page = await openPage(browser.context, app.address);
    const classes = await page.evaluate(() =>
      [...new Set([...document.querySelectorAll('.view')].map((element) => element.dataset.class))].sort());
    for (const cls of ['ActivityIndicator', 'Button', 'DatePicker', 'ImageView', 'Label', 'ParticleView',
      'SegmentedControl', 'Slider', 'VideoView', 'View', 'VolumeView', 'WeatherView', 'WebView', 'Window']) {
      assert.ok(classes.includes(cls), `${cls} is drawn (found ${classes.join(', ')})`);
    }
    // 375×667 points in a 750×1334 window: scaled by 2, no letterbox bars needed.
    const box = await page.locator('#screen').boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height].map(Math.round), [0, 0, 750, 1334]);
    // A wide window: the screen keeps its shape, centred between bars.
    // The page lays the screen out again on the resize event, which can come a frame later.
    await page.setViewportSize({ width: 1200, height: 667 });
    await page.waitForFunction(() => Math.round(document.getElementById('screen').getBoundingClientRect().width) === 375);
    const wide = await page.locator('#screen').boundingBox();
    assert.deepEqual([wide.x, wide.y, wide.width, wide.height].map(Math.round), [413, 0, 375, 667]);
    await page.setViewportSize({ width: 750, height: 1334 });

    assert.equal(await view(page, 'tapButton').locator('.button-title').textContent(), 'Tap me');
    assert.equal(await textOf(page, 'statusLabel'), 'taps: 0');
    assert.equal(await page.locator('#status').isHidden(), true);
    await page.screenshot({ path: path.join(resultsDir, 'gallery.png') });
    await page.close();
  });

  test('a tap reaches the app, and a second page mirrors what the first did', async () => {
    const first = await openPage(browser.context, app.address);
    const second = await openPage(browser.context, app.address);
    const before = Number((await textOf(first, 'statusLabel')).match(/taps: (\d+)/)?.[1] ?? 0);
    await view(first, 'tapButton').click();
    const expected = `taps: ${before + 1}`;
    for (const page of [first, second]) {
      await page.waitForFunction((text) =>
        document.querySelector('[data-name="statusLabel"] .label-text')?.textContent === text, expected);
      // The action also toggled the button's selected state, so its title changed.
      assert.equal(await view(page, 'tapButton').locator('.button-title').textContent(), before % 2 ? 'Tap me' : 'Tapped');
    }
    // A disabled button reads as disabled and sends nothing the app acts on. (A real touch on it
    // all the same: forced past the check that waits for an enabled control.)
    assert.equal(await view(first, 'disabledButton').getAttribute('aria-disabled'), 'true');
    await view(first, 'disabledButton').click({ force: true });
    await view(first, 'tapButton').click();
    await second.waitForFunction((text) =>
      document.querySelector('[data-name="statusLabel"] .label-text')?.textContent === text, `taps: ${before + 2}`);
    await first.close();
    await second.close();
  });

  test('a slider drag holds the default-mode timer until release', async () => {
    const page = await openPage(browser.context, app.address);
    const ticks = async () => Number((await textOf(page, 'ticksLabel')).match(/ticks: (\d+)/)[1]);
    const slider = await view(page, 'slider').boundingBox();
    const y = slider.y + slider.height / 2;
    await page.mouse.move(slider.x + slider.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(slider.x + slider.width * 0.3, y, { steps: 4 });
    await page.waitForFunction(() =>
      document.querySelector('[data-name="statusLabel"] .label-text')?.textContent.startsWith('slider: '));
    const held = await ticks();
    // Over a second of app time (four intervals of the timer) passes with the finger down.
    await waitForAppTime(page, (await appNow(page)) + 1.1);
    assert.equal(await ticks(), held, 'no tick while the drag is tracked');
    await page.mouse.up();
    await page.waitForFunction((count) =>
      Number(document.querySelector('[data-name="ticksLabel"] .label-text').textContent.match(/\d+/)[0]) > count, held);
    const status = await textOf(page, 'statusLabel');
    const value = Number(status.slice('slider: '.length));
    assert.ok(Math.abs(value - 30) < 3, `the slider ended near 30 (${status})`);
    await page.close();
  });

  test("the page's curves match the app's at sampled times", async () => {
    const page = await openPage(browser.context, app.address);
    // The curve functions themselves.
    const worst = await page.evaluate(async (data) => {
      const curves = await import('/curves.js');
      let spring = 0;
      let bezier = 0;
      for (const curve of data.springs) {
        for (const [t, p] of curve.samples) {
          spring = Math.max(spring, Math.abs(curves.springProgress(curve.duration, curve.damping, curve.velocity, t) - p));
        }
      }
      for (const curve of data.beziers) {
        for (const [u, p] of curve.samples) bezier = Math.max(bezier, Math.abs(curves.bezierProgress(curve.points, u) - p));
      }
      return { spring, bezier };
    }, samples);
    // The same formula in both; the Bézier solvers stop within 1e-7 of the curve.
    assert.ok(worst.spring < 1e-12, `largest spring difference ${worst.spring}`);
    assert.ok(worst.bezier < 1e-7, `largest Bézier difference ${worst.bezier}`);

    // What is drawn: the spring box's scale at the sampled times of its animation.
    await view(page, 'springBox').click();
    await page.waitForFunction(() => {
      const element = document.querySelector('[data-name="springBox"]');
      return window.nimbrel.screen.views.get(Number(element.dataset.id))?.props.animations?.['@transform'];
    });
    const spring = samples.springs.find((s) => s.damping === 0.3 && s.duration === 1 && s.velocity === 0);
    const drawn = await page.evaluate((times) => {
      const { screen, clock } = window.nimbrel;
      const element = document.querySelector('[data-name="springBox"]');
      const box = screen.views.get(Number(element.dataset.id));
      const animation = box.props.animations['@transform'];
      const values = times.map((t) => {
        clock.frozen = animation.begin + t;
        screen.frame(performance.now());
        return Number(/scale\(([-\d.e]+)/.exec(element.style.transform || 'scale(1)')[1]);
      });
      clock.frozen = null;
      return { values, from: animation.from[0], to: animation.to[0], curve: animation.curve };
    }, spring.samples.map(([t]) => t));
    assert.deepEqual(drawn.curve, { type: 'spring', damping: 0.3, velocity: 0 });
    spring.samples.forEach(([t, p], i) => {
      const expected = drawn.from + (drawn.to - drawn.from) * p;
      assert.ok(Math.abs(drawn.values[i] - expected) < 1e-4, `at ${t} s drawn ${drawn.values[i]}, app ${expected}`);
    });
    assert.ok(Math.max(...drawn.values) > 1.2, 'a damping of 0.3 overshoots');
    await page.close();
  });

  // The gallery's pop-over, as the main screen's will be: the panel waits 0.1 s at scale 0.01,
  // then springs to 1 over 0.2 s (damping 0.5, velocity 1.5). What the page draws on each of its
  // frames must follow the app's animation at the app's clock: the app's timing from the commit
  // that starts it, the app's spring from the C++ samples.
  test('pop-over: the page draws the app\'s animation at the app\'s times', async () => {
    const commits = [];
    const starts = []; // the commits that start the panel's animation, parsed
    const page = await openPage(browser.context, app.address, (opening) => {
      opening.on('websocket', (socket) => socket.on('framereceived', ({ payload }) => {
        if (typeof payload !== 'string') return;
        const message = JSON.parse(payload);
        if (message.type !== 'commit') return;
        commits.push(Buffer.byteLength(payload));
        for (const change of message.changed) {
          const animation = change.props.animations?.['@transform'];
          if (animation && animation.to?.[0] === 1) starts.push({ time: message.time, animation, bytes: Buffer.byteLength(payload) });
        }
      }));
    });
    const spring = samples.springs.find((s) => s.damping === 0.5 && s.duration === 0.2 && s.velocity === 1.5);
    assert.ok(spring, 'curve-samples.json has the pop-over spring');
    const appProgress = (elapsed) => {
      const list = spring.samples;
      if (elapsed <= 0) return 0;
      if (elapsed >= list[list.length - 1][0]) return 1;
      const i = list.findIndex(([t]) => t > elapsed);
      const [t0, p0] = list[i - 1];
      const [t1, p1] = list[i];
      return p0 + ((p1 - p0) * (elapsed - t0)) / (t1 - t0);
    };

    const intervals = [];
    const work = [];
    let framesInFlight = 0;
    for (let round = 0; round < 6; ++round) {
      await page.evaluate(() => { window.nimbrel.screen.frameIntervals.length = 0; window.nimbrel.screen.frameWork.length = 0; });
      // On every page frame (after the screen has drawn it), the app time and the panel's drawn
      // scale, until the app's animation is over.
      await page.evaluate(() => {
        const watch = { end: null, done: false, frames: [] };
        window.popWatch = watch;
        const step = () => {
          const element = document.querySelector('[data-name="popPanel"]');
          const panel = window.nimbrel.screen.views.get(Number(element.dataset.id));
          const t = window.nimbrel.screen.frameTime;
          const match = /scale\(([-\d.e]+)/.exec(element.style.transform);
          if (!element.closest('.hidden')) watch.frames.push([t, match ? Number(match[1]) : 1]);
          for (const animation of Object.values(panel?.props.animations ?? {})) {
            watch.end = Math.max(watch.end ?? 0, animation.begin + animation.duration);
          }
          if (watch.end !== null && t > watch.end + 0.05) watch.done = true;
          else requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      });
      const before = starts.length;
      await view(page, 'popButton').click();
      await page.waitForFunction(() => window.popWatch.done);
      const frames = await page.evaluate(() => ({
        drawn: window.popWatch.frames,
        intervals: [...window.nimbrel.screen.frameIntervals],
        work: [...window.nimbrel.screen.frameWork],
      }));
      intervals.push(...frames.intervals);
      work.push(...frames.work);

      // The app's timing, as it sent it: 0.1 s after the turn that handled the tap, for 0.2 s. The
      // commit carries the time at the end of that turn, a few milliseconds after its start.
      assert.equal(starts.length, before + 1, 'one commit starts the panel\'s animation');
      const { time, animation } = starts[starts.length - 1];
      assert.equal(animation.curve.type, 'spring');
      const delay = animation.begin - time;
      assert.ok(delay <= 0.1 + 1e-9 && delay > 0.08, `begins ${delay} s after its commit`);
      assert.equal(animation.duration, 0.2);

      // What the page drew, frame by frame, against the app's spring at the app time the frame
      // shows. Frames within 2 ms of the start or end are left out (a commit arriving between the
      // screen's frame and the watcher restyles the view at its own moment).
      const begin = animation.begin;
      const end = begin + animation.duration;
      for (const [t, scale] of frames.drawn) {
        if (Math.abs(t - begin) < 0.002 || Math.abs(t - end) < 0.002) continue;
        const expected = 0.01 + 0.99 * appProgress(t - begin);
        const tolerance = t < begin || t > end ? 1e-6 : 0.06;
        assert.ok(Math.abs(scale - expected) <= tolerance,
          `round ${round}: at ${(t - begin).toFixed(4)} s into the animation the page drew ${scale}, the app's value is ${expected.toFixed(4)}`);
        if (t > begin && t < end) ++framesInFlight;
      }
      assert.ok(frames.drawn.some(([t]) => t > end), 'the page drew the panel after the animation');

      await view(page, 'closePopButton').click();
      await page.waitForFunction(() =>
        document.querySelector('[data-name="popPanel"]')?.closest('.hidden') !== null ||
        Number(getComputedStyle(document.querySelector('[data-name="popPanel"]')).opacity) < 0.01);
    }
    assert.ok(framesInFlight >= 6, `the page drew ${framesInFlight} frames while the panel moved`);

    // Figures for the record (the page's frame rate depends on the machine: nothing asserted).
    const p95 = (list) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * 0.95))];
    const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
    const measurement = {
      frames: intervals.length,
      framesWhileMoving: framesInFlight,
      frameIntervalP95Ms: Number(p95(intervals).toFixed(2)),
      frameIntervalMedianMs: Number(median(intervals).toFixed(2)),
      pageWorkP95Ms: Number(p95(work).toFixed(3)),
      commits: commits.length,
      commitMedianBytes: median(commits),
      commitMaxBytes: Math.max(...commits),
      popoverCommitBytes: starts.map((start) => start.bytes),
    };
    fs.writeFileSync(path.join(resultsDir, 'measurements.json'), JSON.stringify(measurement, null, 2));
    console.log('pop-over measurement:', JSON.stringify(measurement));
    await page.close();
  });
});
