// The secondary screens in a real browser against the real app: the first start's welcome video
// (playing, looping, closed for good), and the desktop showcase (a sheet with drops falling over
// the weather, a picture that swells, an app button that asks the page to open the configured
// address). Measured for the record: the page's frame times with the drops falling and the drop
// views alive after a minute.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { closeWelcome, openPage, resultsDir, startApp, startBrowser, view } from './harness.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

const DESKTOP_PAGE = 'http://127.0.0.1:9/nimbrel-desktop?from=showcase';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

const appTime = (page) => page.evaluate(() => window.nimbrel.clock.now());
const untilAppTime = (page, time) => page.waitForFunction((t) => window.nimbrel.clock.now() >= t, time, { polling: 100, timeout: 120000 });
const p95 = (list) => [...list].sort((a, b) => a - b)[Math.min(list.length - 1, Math.floor(list.length * 0.95))];

// Screenshots of what is on screen at the phone's and a tablet's size.
async function screenshots(page, name) {
  for (const [width, height] of [[375, 667], [1024, 1366]]) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(300);
    await page.screenshot({ path: path.join(artefacts, `${name}-${width}x${height}.png`) });
  }
  await page.setViewportSize({ width: 750, height: 1334 });
}

// A data folder as a returning user's: the welcome screen and the start hint already seen.
function returningUser(extra = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-data-'));
  fs.writeFileSync(path.join(folder, 'settings.json'), JSON.stringify({ firstRun: true, secondRun: true, ...extra }));
  return folder;
}

describe('welcome screen', () => {
  test('the first start plays the welcome video in a loop; closed, it never comes back', async () => {
    const app = await startApp({ layout: null, extra: ['--audio-out', 'null'] });
    let dataDir = app.dataDir;
    try {
      const page = await openPage(browser.context, app.address);
      const video = view(page, 'welcomeVideo').locator('video');
      await video.waitFor();
      // Playing: time runs, frames are decoded, and there is no sound to interrupt the storm.
      await page.waitForFunction(() => {
        const element = document.querySelector('[data-name="welcomeVideo"] video');
        return element && !element.paused && element.currentTime > 0.5 && element.videoWidth > 0;
      }, null, { timeout: 20000 });
      const playing = await video.evaluate((element) => ({
        error: element.error?.code ?? null, muted: element.muted, fit: element.style.objectFit,
        duration: element.duration, audioBytes: element.webkitAudioDecodedByteCount ?? 0,
      }));
      assert.equal(playing.error, null);
      assert.equal(playing.muted, true);
      assert.equal(playing.fit, 'cover');
      assert.ok(playing.duration >= 10 && playing.duration <= 20, `${playing.duration} s long`);
      assert.equal(playing.audioBytes, 0, 'no sound decoded');
      await screenshots(page, 'welcome');

      // Near its end it runs on into its start, and keeps playing.
      await video.evaluate((element) => {
        window.welcomeEnded = 0;
        element.addEventListener('ended', () => { window.welcomeEnded += 1; });
        element.currentTime = element.duration - 0.4;
      });
      await page.waitForFunction(() => {
        const element = document.querySelector('[data-name="welcomeVideo"] video');
        return window.welcomeEnded >= 1 && element.currentTime > 0.2 && element.currentTime < 5 && !element.paused;
      }, null, { timeout: 10000 });

      await closeWelcome(page);
      await view(page, 'currentStormLabel').waitFor();
      await page.close();
    } finally {
      await app.stop();
    }

    // The same user starts the app again: straight to the main screen.
    const again = await startApp({ layout: null, dataDir, extra: ['--audio-out', 'null'] });
    try {
      const page = await openPage(browser.context, again.address);
      await view(page, 'currentStormLabel').waitFor();
      assert.equal(await view(page, 'welcomeScreen').count(), 0);
      await page.waitForTimeout(1000);
      assert.equal(await view(page, 'welcomeScreen').count(), 0);
      await page.close();
    } finally {
      await again.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });
});

describe('desktop showcase', () => {
  // The showcase opened from the main screen; the page's window.open is recorded, not followed.
  // `size`: the window, from the page's first message on (the size decides phone or tablet).
  async function openShowcase(app, size) {
    const page = await openPage(browser.context, app.address, async (opening) => {
      if (size) await opening.setViewportSize(size);
      await opening.addInitScript(() => {
        window.openedAddresses = [];
        window.open = (...args) => { window.openedAddresses.push(args); return null; };
      });
    });
    await view(page, 'currentStormLabel').waitFor();
    // The app opens it between these two readings of its clock: a slow round trip widens the
    // span instead of shifting it.
    const opened = await appTime(page);
    await view(page, 'isDesktopButton').click();
    await view(page, 'showcaseScreen').waitFor();
    const shown = await appTime(page);
    return { page, opened, shown };
  }

  test('opens as a sheet with drops falling and the picture swelling; its button opens the desktop page', async () => {
    const dataDir = returningUser({ desktopAppAddress: DESKTOP_PAGE });
    const app = await startApp({ layout: null, dataDir, extra: ['--audio-out', 'null'] });
    try {
      const { page, opened, shown } = await openShowcase(app);
      // Record the picture's drawn width on every frame, with the app's time.
      await page.evaluate(() => {
        window.pictureWidths = [];
        const sample = () => {
          const element = document.querySelector('[data-name="desktopImage"]');
          if (element) window.pictureWidths.push([window.nimbrel.clock.now(), element.getBoundingClientRect().width]);
          requestAnimationFrame(sample);
        };
        requestAnimationFrame(sample);
      });
      await untilAppTime(page, opened + 1);
      // A sheet: its top edge 40 points down, the main screen still there underneath.
      const sheet = await view(page, 'showcaseScreen').boundingBox();
      const screen = await page.locator('#screen').boundingBox().catch(() => null);
      const scale = sheet.width / 375;
      assert.ok(Math.abs((sheet.y - (screen?.y ?? 0)) / scale - 40) < 1.5, `sheet top at ${(sheet.y - (screen?.y ?? 0)) / scale} pt`);
      assert.equal(await view(page, 'currentStormLabel').count(), 1, 'the main screen stays underneath');

      // Drops fall: drop views exist, a drop is drawn lower a moment later, and the drop area differs.
      await page.waitForFunction(() => document.querySelectorAll('[data-name="drop"]').length >= 10);
      const area = await view(page, 'weatherView').boundingBox();
      const firstShot = await page.screenshot({ clip: area });
      const fallen = await page.evaluate(async () => {
        const drop = document.querySelector('[data-name="drop"]');
        const before = drop.getBoundingClientRect().top;
        await new Promise((resolve) => setTimeout(resolve, 120));
        return drop.isConnected ? drop.getBoundingClientRect().top - before : null;
      });
      assert.ok(fallen === null || fallen > 0, `a drop moved down by ${fallen}px`);
      const secondShot = await page.screenshot({ clip: area });
      assert.ok(!firstShot.equals(secondShot), 'the drop area changes');

      // The picture rests until about 2 s, then swells well past its size.
      await untilAppTime(page, opened + 4);
      const widths = await page.evaluate(() => window.pictureWidths);
      const base = widths[0][1];
      const early = widths.filter(([time]) => time < opened + 1.9);
      assert.ok(early.every(([, width]) => Math.abs(width - base) < 1), 'at rest before 2 s');
      // Frames are sampled as the page draws them: the swell begins after the last frame at rest
      // and by the first swollen one, so a stalled page widens that span without failing it.
      const swollenAt = widths.findIndex(([, width]) => width > base * 1.05);
      assert.ok(swollenAt > 0, 'it swells');
      const [latest, earliest] = [widths[swollenAt][0] - opened, widths[swollenAt - 1][0] - shown];
      assert.ok(latest >= 1.9 && earliest <= 2.4, `swells between ${earliest.toFixed(2)} s and ${latest.toFixed(2)} s after opening`);
      assert.ok(Math.max(...widths.map(([, width]) => width)) > base * 2.5, 'it overshoots two and a half times its size');
      await screenshots(page, 'showcase');

      // The app button asks the page to open the configured address, in a new tab without an opener.
      // By pointer, and by keyboard: it is a button for assistive technology.
      const appButton = page.getByRole('button', { name: 'Get Nimbrel for desktop' });
      await appButton.click();
      await page.waitForFunction(() => window.openedAddresses.length === 1);
      await appButton.focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.openedAddresses.length === 2);
      const opening = [DESKTOP_PAGE, '_blank', 'noopener,noreferrer'];
      assert.deepEqual(await page.evaluate(() => window.openedAddresses), [opening, opening]);

      // Closed, it slides away and the main screen is all there is.
      await view(page, 'showcaseCloseButton').click();
      await view(page, 'showcaseScreen').waitFor({ state: 'detached' });
      await page.close();
    } finally {
      await app.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });

  // Figures for the record (frame times depend on the machine: nothing asserted but drops on the
  // page): the page's frames with the drops falling. That the live drops stay bounded over a
  // minute is the app's bookkeeping, checked on the manual clock
  // (DesktopScreenTest.TheLiveDropsStayBoundedOverAMinute).
  test('frame times with drops falling are measured', async () => {
    const dataDir = returningUser();
    const app = await startApp({ layout: null, dataDir, extra: ['--audio-out', 'null'] });
    try {
      // A phone's window, as the main screen's figures are taken.
      const { page, opened } = await openShowcase(app, { width: 375, height: 667 });
      await untilAppTime(page, opened + 10);
      await page.evaluate(() => { window.nimbrel.screen.frameIntervals.length = 0; window.nimbrel.screen.frameWork.length = 0; });
      await untilAppTime(page, opened + 20);
      const frames = await page.evaluate(() => ({ intervals: [...window.nimbrel.screen.frameIntervals], work: [...window.nimbrel.screen.frameWork] }));
      const drops = await page.locator('[data-name="drop"]').count();
      const measurement = {
        viewport: '375x667',
        frames: frames.intervals.length,
        frameIntervalP95Ms: Number(p95(frames.intervals).toFixed(2)),
        pageWorkP95Ms: Number(p95(frames.work).toFixed(3)),
        liveDropViewsAfter20s: drops,
      };
      fs.writeFileSync(path.join(resultsDir, 'showcase-measurements.json'), JSON.stringify(measurement, null, 2));
      console.log('showcase measurement:', JSON.stringify(measurement));
      assert.ok(drops > 0 && drops <= 50, `${drops} drop views after 20 s`);
      await page.close();
    } finally {
      await app.stop();
      fs.rmSync(dataDir, { recursive: true, force: true });
    }
  });
});
