// The main screen in a real browser against the real app (`nimbrel run`): a new user's first
// steps by pointer and by keyboard alone, what assistive technology reads, reduced motion, and
// that the sound follows the screen (the app's audio written to a WAV file and read back).

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { closeWelcome, openPage, resultsDir, startApp, startBrowser, view } from './harness.js';
import { firstSound, lastSound, readWav, rms, spanInFile } from './wav.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

const KINDS = [
  { label: 'Summer', caption: 'Summer Storm', page: 'summer.html' },
  { label: 'Spring', caption: 'Spring Storm', page: 'spring.html' },
  { label: 'Heavy', caption: 'Heavy Storm', page: 'thunder.html' },
  { label: 'Rolling', caption: 'Rolling Storm', page: 'random.html' },
  { label: 'Custom', caption: 'Custom Storm', page: 'random.html' },
];

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// The app for a new user (a fresh data directory) with its sound going nowhere or to a file.
async function withApp(run, { audioOut = 'null' } = {}) {
  const app = await startApp({ layout: null, extra: ['--audio-out', audioOut] });
  try {
    return await run(app);
  } finally {
    await app.stop();
  }
}

// Opens the page, watching the play button's `enabled` changes at the app times of their commits.
async function openMain(app) {
  const enabledChanges = [];
  const page = await openPage(browser.context, app.address, (opening) => {
    opening.on('websocket', (socket) => socket.on('framereceived', ({ payload }) => {
      if (typeof payload !== 'string') return;
      const message = JSON.parse(payload);
      if (message.type !== 'commit') return;
      for (const change of message.changed) {
        if ('enabled' in change.props) enabledChanges.push({ id: change.id, enabled: change.props.enabled, time: message.time });
      }
    }));
  });
  await closeWelcome(page);
  await view(page, 'currentStormLabel').waitFor();
  return { page, enabledChanges };
}

const caption = (page) => view(page, 'currentStormLabel').textContent();
const tint = (page) => view(page, 'effectinView').evaluate((element) => element.style.backgroundColor);
const segment = (page, name, label) => view(page, name).getByRole('radio', { name: label, exact: true });
const isShown = (locator) => locator.evaluate((element) => !element.closest('.hidden'));
const appTime = (page) => page.evaluate(() => window.nimbrel.clock.now());
// Waits until the app's clock has passed `time` (the page's copy of it).
const untilAppTime = (page, time) => page.waitForFunction((t) => window.nimbrel.clock.now() >= t, time, { polling: 100, timeout: 60000 });

// The weather icon page that the frame has finished loading.
async function loadedWeatherPage(page, file) {
  await page.waitForFunction((wanted) => {
    const frame = document.querySelector('[data-name="weatherIconWebView"] iframe');
    return frame?.getAttribute('src')?.endsWith(wanted) && frame.contentDocument?.readyState === 'complete'
      && frame.contentDocument.location.pathname.endsWith(wanted);
  }, file);
}

// Stop: the lock overlay shows with its bars moving, holds the play button for three seconds,
// then lets it go; pressing play again plays. `press` presses the play button.
async function stopAndPlayAgain(page, enabledChanges, press) {
  const playButton = view(page, 'playButton');
  const playId = Number(await playButton.getAttribute('data-id'));
  assert.equal(await playButton.getAttribute('aria-label'), 'Stop', 'a storm plays: the button stops it');
  await press();
  await view(page, 'soundchangeView').locator('.activity.animating').waitFor();
  await page.waitForFunction(() => {
    // Moving bars: the middle bar's drawn height changes from frame to frame.
    const bar = document.querySelector('[data-name="soundchangeView"] .activity-bar:nth-child(3)');
    window.barHeights ??= new Set();
    window.barHeights.add(Math.round(bar.getBoundingClientRect().height * 10));
    return window.barHeights.size >= 3;
  }, null, { polling: 'raf' });
  assert.equal(await playButton.getAttribute('aria-disabled'), 'true', 'locked while the sound changes');
  await page.waitForFunction(() => !document.querySelector('[data-name="playButton"]').classList.contains('disabled'), null, { timeout: 15000 });
  const locked = enabledChanges.filter((change) => change.id === playId);
  const off = locked.findLast((change) => !change.enabled);
  const on = locked.findLast((change) => change.enabled);
  // Commits carry the app time they are sent at, after the press's own work (ending the storm), so
  // the disabling one can be stamped a few hundredths late on a loaded machine; the lock's exact
  // three seconds are checked on the manual clock in the C++ tests.
  assert.ok(off && on && on.time - off.time >= 2.9, `locked for ${on?.time - off?.time} s of app time`);
  await view(page, 'soundchangeView').waitFor({ state: 'hidden' });
  assert.equal(await playButton.getAttribute('aria-label'), 'Play');
  await press();
  await page.waitForFunction(() => document.querySelector('[data-name="playButton"]').getAttribute('aria-label') === 'Stop');
}

describe('main screen', () => {
  test('a new user picks storms, stops and plays, and applies a custom storm by pointer', async () => {
    await withApp(async (app) => {
      const { page, enabledChanges } = await openMain(app);
      assert.equal(await caption(page), 'Summer Storm');
      assert.equal(await segment(page, 'stormSlider', 'Summer').getAttribute('aria-checked'), 'true');
      await loadedWeatherPage(page, 'summer.html');
      await view(page, 'startHelpText').waitFor();
      assert.equal(await view(page, 'startHelpText').textContent(), 'Pick a storm, press play');
      // At rest: the hint has grown in.
      await page.waitForFunction(() => document.querySelector('[data-name="startHelpText"]').style.transform === '');
      await page.screenshot({ path: path.join(artefacts, 'main-at-rest.png') });

      const summerTint = await tint(page);
      await segment(page, 'stormSlider', 'Heavy').click();
      await page.waitForFunction(() => document.querySelector('[data-name="currentStormLabel"]').textContent === 'Heavy Storm');
      assert.notEqual(await tint(page), summerTint, 'the tint follows the storm');
      await loadedWeatherPage(page, 'thunder.html');

      await stopAndPlayAgain(page, enabledChanges, () => view(page, 'playButton').click());

      await segment(page, 'stormSlider', 'Custom').click();
      await view(page, 'customButton').waitFor();
      await view(page, 'customButton').click();
      await view(page, 'customPanel').waitFor();
      assert.equal(await isShown(view(page, 'applyButton')), false, 'nothing to apply yet');
      await segment(page, 'stormDistanceSlider', 'Drizzle').click();
      await view(page, 'applyButton').waitFor();
      assert.equal(await segment(page, 'stormDistanceSlider', 'Drizzle').getAttribute('aria-checked'), 'true');
      await page.waitForFunction(() => document.querySelector('[data-name="applyButton"]').style.transform === '');
      await view(page, 'applyButton').click();
      await view(page, 'applyButton').waitFor({ state: 'hidden' });
      await view(page, 'customPanelClose').click();
      await view(page, 'customPanel').waitFor({ state: 'hidden' });
      assert.equal(await caption(page), 'Custom Storm');
      await page.close();
    });
  });

  test('the same path by keyboard alone, with focus following the pop-over', async () => {
    await withApp(async (app) => {
      const { page, enabledChanges } = await openMain(app);
      const focusedName = () => page.evaluate(() => document.activeElement.closest('[data-name]')?.dataset.name ?? null);
      // Tab until focus rests on the named control; each Tab must land on a control of the screen.
      const tabTo = async (name, key = 'Tab') => {
        for (let presses = 0; presses < 30; ++presses) {
          if (await focusedName() === name) return;
          await page.keyboard.press(key);
        }
        assert.fail(`${key} never reached ${name}`);
      };

      await tabTo('stormSlider');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Summer', 'the selected segment is the tab stop');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
      await page.waitForFunction(() => document.querySelector('[data-name="currentStormLabel"]').textContent === 'Heavy Storm');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Heavy', 'focus moves with the choice');

      await tabTo('playButton');
      await stopAndPlayAgain(page, enabledChanges, () => page.keyboard.press('Enter'));
      await page.keyboard.press(' ');
      await page.waitForFunction(() => document.querySelector('[data-name="playButton"]').getAttribute('aria-label') === 'Play');
      await view(page, 'soundchangeView').waitFor({ state: 'hidden', timeout: 15000 });
      await page.waitForFunction(() => !document.querySelector('[data-name="playButton"]').classList.contains('disabled'), null, { timeout: 15000 });

      await tabTo('stormSlider', 'Shift+Tab');
      await page.keyboard.press('End');
      await page.waitForFunction(() => document.querySelector('[data-name="currentStormLabel"]').textContent === 'Custom Storm');
      await tabTo('customButton');
      await page.keyboard.press('Enter');
      await view(page, 'customPanel').waitFor();
      await page.waitForFunction(() => document.activeElement.closest('[data-name="stormDistanceSlider"]') !== null);
      assert.equal(await view(page, 'playButton').evaluate((element) => element.closest('[inert]') !== null), true,
        'controls behind the pop-over are out of reach, as for a touch');

      await page.keyboard.press('ArrowRight');
      await view(page, 'applyButton').waitFor();
      assert.equal(await focusedName(), 'stormDistanceSlider', 'the apply control appearing does not take focus');
      await tabTo('applyButton');
      await page.keyboard.press('Enter');
      await view(page, 'applyButton').waitFor({ state: 'hidden' });
      assert.equal(await focusedName(), 'presetMoodslider', 'focus goes back to the control before the apply control');

      await page.keyboard.press('Escape');
      await view(page, 'customPanel').waitFor({ state: 'hidden' });
      assert.equal(await focusedName(), 'customButton', 'closing the pop-over returns focus to what opened it');
      assert.equal(await view(page, 'playButton').evaluate((element) => element.closest('[inert]') !== null), false);
      await page.close();
    });
  });

  test('every control has a role and a label, and a screenshot is kept for each storm kind', async () => {
    await withApp(async (app) => {
      const { page } = await openMain(app);
      // Hidden ones too (pop-overs, menu items): each control as the layout gives it. Inert ones
      // (out of reach of touches, such as a control of no size) are left out of the focus order.
      const problems = await page.evaluate(() => {
        const found = [];
        for (const element of document.querySelectorAll('#screen .view')) {
          if (element.closest('[inert]')) continue;
          const name = element.dataset.name ?? element.dataset.class;
          const label = (target) => target.getAttribute('aria-label') || target.textContent.trim();
          switch (element.dataset.class) {
            case 'Button':
              if (element.getAttribute('role') !== 'button' || element.tabIndex !== 0 || !label(element)) found.push(name);
              break;
            case 'SegmentedControl':
              if (element.getAttribute('role') !== 'radiogroup' || !element.getAttribute('aria-label')) found.push(name);
              for (const radio of element.querySelectorAll('.segment')) {
                if (radio.getAttribute('role') !== 'radio' || !label(radio) || !radio.hasAttribute('aria-checked')) found.push(`${name} segment`);
              }
              if (element.querySelectorAll('.segment[tabindex="0"]').length !== 1) found.push(`${name}: one tab stop`);
              break;
            case 'Slider': case 'VolumeView':
              if (element.getAttribute('role') !== 'slider' || element.tabIndex !== 0 || !element.getAttribute('aria-label')
                || !/%$/.test(element.getAttribute('aria-valuetext') ?? '')) found.push(name);
              break;
            case 'DatePicker':
              if (!element.querySelector('input')?.getAttribute('aria-label')) found.push(name);
              break;
            default:
              break;
          }
        }
        return found;
      });
      assert.deepEqual(problems, []);

      // The controls by what assistive technology reads.
      assert.equal(await page.getByRole('radiogroup', { name: 'Storm' }).count(), 1);
      assert.equal(await page.getByRole('button', { name: 'Menu' }).count(), 1);
      assert.equal(await page.getByRole('button', { name: 'Play' }).count(), 1);

      for (const { label, caption: text, page: file } of KINDS) {
        await segment(page, 'stormSlider', label).click();
        await page.waitForFunction((wanted) => document.querySelector('[data-name="currentStormLabel"]').textContent === wanted, text);
        await loadedWeatherPage(page, file);
        await page.screenshot({ path: path.join(artefacts, `main-${label.toLowerCase()}.png`) });
      }
      await page.close();
    });
  });

  test('under reduced motion a pop-over fades in and out at its full size', async () => {
    await withApp(async (app) => {
      const { page } = await openMain(app);
      await page.emulateMedia({ reducedMotion: 'reduce' });
      await segment(page, 'stormSlider', 'Custom').click();
      await view(page, 'customButton').waitFor();
      // Every frame while the panel is shown: its drawn scale and opacity.
      await page.evaluate(() => {
        window.panelFrames = [];
        const step = () => {
          const panel = document.querySelector('[data-name="customPanel"]');
          if (!panel.closest('.hidden')) window.panelFrames.push([panel.style.transform, Number(panel.style.opacity)]);
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      });
      await view(page, 'customButton').click();
      await page.waitForFunction(() => window.panelFrames.at(-1)?.[1] === 1);
      await view(page, 'customPanelClose').click();
      await view(page, 'customPanel').waitFor({ state: 'hidden' });
      const frames = await page.evaluate(() => window.panelFrames);
      assert.ok(frames.length > 2, 'the panel was drawn');
      assert.deepEqual(frames.filter(([transform]) => transform !== ''), [], 'never drawn scaled');
      assert.ok(frames.some(([, opacity]) => opacity > 0 && opacity < 1), 'it fades');
      await page.close();
    });
  });

  // Figures for the record (frame times depend on the machine: nothing asserted): the page's frames
  // while the custom pop-over springs in and shrinks away, with the particles falling behind it.
  test('pop-over frames on the main screen are measured', async () => {
    await withApp(async (app) => {
      const { page } = await openMain(app);
      await segment(page, 'stormSlider', 'Custom').click();
      await view(page, 'customButton').waitFor();
      const intervals = [];
      const work = [];
      for (let round = 0; round < 6; ++round) {
        await page.evaluate(() => { window.nimbrel.screen.frameIntervals.length = 0; window.nimbrel.screen.frameWork.length = 0; });
        await view(page, 'customButton').click();
        await page.waitForFunction(() => document.querySelector('[data-name="customPanel"]').style.transform === ''
          && !document.querySelector('[data-name="customPanel"]').closest('.hidden'));
        await view(page, 'customPanelClose').click();
        await view(page, 'customPanel').waitFor({ state: 'hidden' });
        const frames = await page.evaluate(() => ({ intervals: [...window.nimbrel.screen.frameIntervals], work: [...window.nimbrel.screen.frameWork] }));
        intervals.push(...frames.intervals);
        work.push(...frames.work);
      }
      const p95 = (list) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * 0.95))];
      const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
      const measurement = {
        frames: intervals.length,
        frameIntervalP95Ms: Number(p95(intervals).toFixed(2)),
        frameIntervalMedianMs: Number(median(intervals).toFixed(2)),
        pageWorkP95Ms: Number(p95(work).toFixed(3)),
      };
      fs.writeFileSync(path.join(resultsDir, 'main-screen-measurements.json'), JSON.stringify(measurement, null, 2));
      console.log('main screen pop-over measurement:', JSON.stringify(measurement));
      await page.close();
    });
  });

  test('the sound follows the screen: rain while a storm plays, digital silence after the fade', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-sound-'));
    const file = path.join(folder, 'screen.wav');
    try {
      const times = await withApp(async (app) => {
        const { page } = await openMain(app);
        // Rolling has no thunder: a clap sounding at the stop plays to its end by design, which
        // would hide where the rain's fade ends.
        const picked = [await appTime(page)];
        await segment(page, 'stormSlider', 'Rolling').click();
        await page.waitForFunction(() => document.querySelector('[data-name="playButton"]').getAttribute('aria-label') === 'Stop');
        picked.push(await appTime(page));
        await untilAppTime(page, picked[1] + 5);
        const stopped = [await appTime(page)];
        await view(page, 'playButton').click();
        await page.waitForFunction(() => document.querySelector('[data-name="playButton"]').getAttribute('aria-label') === 'Play');
        stopped.push(await appTime(page));
        // Past the three-second fade, then a while of what follows it.
        await untilAppTime(page, stopped[1] + 6);
        await page.close();
        return { picked, stopped };
      }, { audioOut: file });

      const { sampleRate, channels } = readWav(file);
      // The file begins when the app's output opens, not at the app clock's zero: the first sound
      // in it is the pick, and the stop comes as long after it as the app's clock says. The
      // windows keep half a second clear of both (the storm fades in from the pick).
      const onset = firstSound(channels, sampleRate);
      assert.ok(onset !== null, 'the storm is in the file');
      const stop = spanInFile(onset, times.picked, times.stopped);
      const rain = rms(channels, sampleRate, onset + 1.5, stop.earliest - 0.5);
      assert.ok(rain > 0.01, `rain while playing (RMS ${rain})`);
      // The fade ends about three seconds after the stop, and digital silence follows to the end of
      // the file. The stop's place in the file is known to the page's round trips: the bounds
      // leave room for that; the fade's exact length is checked on the manual clock in the C++
      // tests.
      const last = lastSound(channels, sampleRate);
      const length = channels[0].length / sampleRate;
      const at = `last sound ${last.toFixed(2)} s, stop ${stop.earliest.toFixed(2)}-${stop.latest.toFixed(2)} s`;
      assert.ok(last > stop.earliest + 1, `the fade goes on after the stop (${at})`);
      assert.ok(last < stop.latest + 4, `the fade has ended within about three seconds (${at})`);
      assert.ok(length - last > 1.5, `digital silence follows to the end (${(length - last).toFixed(2)} s of it)`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});
