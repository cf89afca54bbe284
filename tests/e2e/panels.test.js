// The main screen's panels in a real browser against the real app: the sleep timer, the volume
// panel and the mixer (with the sound it changes), the menu that closes itself, help, and the
// pages and share the about panel hands to the browser. Each panel's screenshot is kept.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openPage, resultsDir, startApp, startBrowser, view } from './harness.js';
import { firstSound, readWav, rms, spanInFile } from './wav.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// The app for a user who has seen the welcome screen and the start hint, with `settings` written
// before it starts.
async function withApp(run, { settings = {}, audioOut = 'null' } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-panels-'));
  fs.writeFileSync(path.join(dataDir, 'settings.json'), JSON.stringify({ firstRun: true, secondRun: true, ...settings }));
  const app = await startApp({ layout: null, dataDir, extra: ['--audio-out', audioOut] });
  try {
    return await run(app);
  } finally {
    await app.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

async function openMain(app, prepare) {
  const page = await openPage(browser.context, app.address, prepare);
  await view(page, 'currentStormLabel').waitFor();
  return page;
}

const storedSettings = (app) => JSON.parse(fs.readFileSync(path.join(app.dataDir, 'settings.json'), 'utf8'));
const appTime = (page) => page.evaluate(() => window.nimbrel.clock.now());
const untilAppTime = (page, time) => page.waitForFunction((t) => window.nimbrel.clock.now() >= t, time, { polling: 100, timeout: 60000 });
const shown = (page, name) => view(page, name).waitFor({ state: 'visible' });
const gone = (page, name) => view(page, name).waitFor({ state: 'hidden' });
// A panel has finished springing in once its scale is back to 1.
const settled = (page, name) => page.waitForFunction((n) => {
  const element = document.querySelector(`[data-name="${n}"]`);
  return element && new DOMMatrixReadOnly(getComputedStyle(element).transform).a > 0.999;
}, name);

async function screenshot(page, name) {
  await page.screenshot({ path: path.join(artefacts, `${name}.png`) });
}

// The menu stays open after an item is used (it closes itself after ten seconds): a second use
// within that time must not press the menu button, which would close it.
async function openMenuItem(page, item) {
  const open = await view(page, 'menuButton').evaluate((element) => element.classList.contains('selected'));
  if (!open) await view(page, 'menuButton').click();
  await shown(page, item);
  await settled(page, item);
  await view(page, item).click();
}

describe('main screen panels', () => {
  test('the sleep timer: a five-minute fade is picked, a time two minutes ahead is set, the icon pulses and the stop time shows', async () => {
    await withApp(async (app) => {
      const page = await openMain(app);
      await openMenuItem(page, 'timerButton');
      await shown(page, 'popoverTimer');
      await settled(page, 'popoverTimer');
      // The fade before the stop: with nothing stored it is off; a pick is stored at once (the
      // segment is checked once the app has taken it, which stores it before answering).
      const fade = (label) => view(page, 'sleepFadeSelector').getByRole('radio', { name: label, exact: true });
      assert.equal(await fade('off').getAttribute('aria-checked'), 'true');
      await fade('5').click();
      await page.waitForFunction(() => document.querySelector('[data-name="sleepFadeSelector"] [aria-checked="true"]')?.textContent === '5');
      assert.equal(storedSettings(app).sleepFadeMinutes, 5);
      await screenshot(page, 'panel-timer');
      const ahead = new Date(Date.now() + 2 * 60 * 1000);
      const hhmm = `${String(ahead.getHours()).padStart(2, '0')}:${String(ahead.getMinutes()).padStart(2, '0')}`;
      await view(page, 'timerPicker').locator('input').evaluate((input, value) => {
        input.value = value;
        input.dispatchEvent(new Event('change', { bubbles: true }));
      }, hhmm);
      await shown(page, 'timerActive');
      await view(page, 'timerSet').click();
      await gone(page, 'popoverTimer');
      // The icon pulses: its opacity changes while nothing else happens.
      await page.waitForFunction(() => {
        const icon = document.querySelector('[data-name="timerActive"]');
        window.opacities ??= new Set();
        window.opacities.add(Number(getComputedStyle(icon).opacity).toFixed(2));
        return window.opacities.size >= 3;
      }, null, { polling: 100, timeout: 10000 });
      assert.match(await view(page, 'timerActive').getAttribute('aria-label'), new RegExp(`stops at ${hhmm}$`));
      const settings = storedSettings(app);
      assert.equal(settings.timerInOperation, true);
      assert.ok(settings.sleepTiming >= 59 && settings.sleepTiming <= 121, `a span of about two minutes (${settings.sleepTiming} s)`);
      await openMenuItem(page, 'timerButton');
      await settled(page, 'popoverTimer');
      assert.equal(await view(page, 'timerStopTimeLabel').textContent(), `The storm stops at ${hhmm}`);
      assert.equal(await fade('5').getAttribute('aria-checked'), 'true');
      await screenshot(page, 'panel-timer-armed');
      await page.close();
    });
  });

  test('the volume panel writes the rain volume; the mixer changes a level and the sound, and can silence thunder', async () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-mixer-'));
    const file = path.join(folder, 'mixer.wav');
    try {
      const times = await withApp(async (app) => {
        const page = await openMain(app);
        // Rolling: one bed and no thunder, so the level moved is all there is to hear.
        const picked = [await appTime(page)];
        await view(page, 'stormSlider').getByRole('radio', { name: 'Rolling', exact: true }).click();
        await page.waitForFunction(() => document.querySelector('[data-name="playButton"]').getAttribute('aria-label') === 'Stop');
        picked.push(await appTime(page));
        await openMenuItem(page, 'volumeButton');
        await settled(page, 'volumeDropViewPopover');
        await screenshot(page, 'panel-volume');
        const rain = view(page, 'rainVolumeSlider');
        await rain.focus();
        await page.keyboard.press('ArrowLeft'); // a twentieth of 0-100
        await page.waitForFunction(() => document.querySelector('[data-name="rainVolumeSlider"]').getAttribute('aria-valuenow') === '85');
        await view(page, 'mixerButton').click();
        await shown(page, 'mixerScreen');
        await page.waitForFunction(() => {
          const sheet = document.querySelector('[data-name="mixerScreen"]');
          return sheet && Math.abs(sheet.getBoundingClientRect().top - 40 * sheet.getBoundingClientRect().width / 375) < 2;
        });
        await screenshot(page, 'screen-mixer');
        const labels = await view(page, 'levelRows').locator('[role="slider"]').evaluateAll((sliders) => sliders.map((s) => s.getAttribute('aria-label')));
        assert.deepEqual(labels, ['Summer rain level', 'Spring rain level', 'Heavy rain level', 'Forest rain level', 'Downpour level',
          'Rolling rain level', 'Birdsong level', 'Wind level', 'Brook level', 'Sleep pad level', 'Relax pad level', 'Study pad level',
          'Thunder level']);
        await untilAppTime(page, picked[1] + 5);
        const silenced = [await appTime(page)];
        await view(page, 'rp6').focus();
        await page.keyboard.press('Home');
        await page.waitForFunction(() => document.querySelector('[data-name="rp6"]').getAttribute('aria-valuenow') === '0');
        silenced.push(await appTime(page));
        await view(page, 'thunderLevel').focus();
        await page.keyboard.press('Home');
        await untilAppTime(page, silenced[1] + 3);
        await view(page, 'mixerClose').click();
        await gone(page, 'mixerScreen');
        await page.close();
        return { picked, silenced, settings: storedSettings(app) };
      }, { audioOut: file });

      assert.equal(times.settings.rainVolume, 85);
      assert.equal(times.settings.rp6, 0);
      assert.equal(times.settings.thunderLevel, 0);
      const { sampleRate, channels } = readWav(file);
      const onset = firstSound(channels, sampleRate);
      assert.ok(onset !== null, 'the storm is in the file');
      const silenced = spanInFile(onset, times.picked, times.silenced);
      const before = rms(channels, sampleRate, onset + 1.5, silenced.earliest - 0.5);
      const afterwards = rms(channels, sampleRate, silenced.latest + 1, silenced.latest + 2.5);
      assert.ok(before > 0.01, `the rain plays before the level is moved (RMS ${before})`);
      assert.ok(afterwards < before / 100, `the level at 0 silences it (RMS ${afterwards} after, ${before} before)`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  // Its closing by itself after ten seconds is the app's timer, checked on the manual clock
  // (MainScreenPanelsTest.TheMenuClosesItselfTenSecondsAfterEachOpening).
  test('the menu opens its items in place of the play button', async () => {
    await withApp(async (app) => {
      const page = await openMain(app);
      await view(page, 'menuButton').click();
      for (const item of ['volumeButton', 'waterButton', 'timerButton', 'starButton']) await shown(page, item);
      await settled(page, 'starButton');
      await screenshot(page, 'menu-open');
      assert.equal(await view(page, 'playButton').isVisible(), false);
      await page.close();
    });
  });

  test('help shows each topic from the storm guide', async () => {
    await withApp(async (app) => {
      const page = await openMain(app);
      await openMenuItem(page, 'waterButton');
      await settled(page, 'waterDropViewPopover');
      await screenshot(page, 'panel-storm-guide');
      const topics = ['Storm Type', 'Storm cycle', 'Thunder Intensity', 'Preset Moods', 'Adjust Storm'];
      for (const [tag, title] of topics.entries()) {
        await view(page, `helpTopic${tag}`).click();
        await shown(page, 'helpViewInternal');
        await settled(page, 'helpViewInternal');
        assert.equal(await view(page, 'helpViewText').textContent(), title);
        if (tag === 2) {
          assert.equal(await view(page, 'helpViewDescription').textContent(),
            'How loud and often thunder claps happens. Does the sound of thunder wake you up ? Set it to rarely.');
          await screenshot(page, 'panel-help');
        }
        await view(page, 'helpClose').click();
        await gone(page, 'helpViewInternal');
      }
      await page.close();
    });
  });

  test('the about panel opens the configured pages in a new tab and shares the app', async () => {
    const settings = {
      storePageAddress: 'https://store.example.com/app/nimbrel?ls=1&mt=8',
      makerPageAddress: 'https://store.example.com/developer/nimbrel',
      ticketsHost: 'https://help.example.com',
      ticketsAccessValue: '2468',
      appPageAddress: 'https://nimbrel.example.org/',
    };
    await withApp(async (app) => {
      // Web Share where the browser has it: the page hands over the text, the link and the image.
      const page = await openMain(app, (opening) => opening.addInitScript(() => {
        window.opened = [];
        window.open = (...args) => { window.opened.push(args); return null; };
        window.shared = [];
        navigator.canShare = () => true;
        navigator.share = async (data) => { window.shared.push({ text: data.text, url: data.url, files: (data.files ?? []).map((f) => [f.name, f.type, f.size]) }); };
      }));
      await openMenuItem(page, 'starButton');
      await settled(page, 'popover');
      await screenshot(page, 'panel-about');
      for (const name of ['rateButton', 'ticketsButton', 'makerButton']) await view(page, name).click();
      await page.waitForFunction(() => window.opened.length === 3);
      const opened = await page.evaluate(() => window.opened);
      assert.deepEqual(opened.map(([url]) => url), [settings.storePageAddress,
        'https://help.example.com/tickets/?key=2468&version=1.00&app=Nimbrel', settings.makerPageAddress]);
      for (const [, target, features] of opened) {
        assert.equal(target, '_blank');
        assert.match(features, /noopener/);
      }
      await view(page, 'shareButton').click();
      await page.waitForFunction(() => window.shared.length === 1);
      const [shared] = await page.evaluate(() => window.shared);
      assert.equal(shared.text, 'You should check out Nimbrel, amazing relaxing rain app');
      assert.equal(shared.url, settings.appPageAddress);
      assert.equal(shared.files.length, 1);
      assert.equal(shared.files[0][1], 'image/png');
      await page.close();

      // Without Web Share: the page's own share panel.
      // The about panel is still open: the app's screen is the same for every page.
      const plain = await openMain(app, (opening) => opening.addInitScript(() => { delete Navigator.prototype.share; }));
      await shown(plain, 'popover');
      await view(plain, 'shareButton').click();
      await plain.locator('#share').waitFor({ state: 'visible' });
      assert.equal(await plain.locator('#share .share-text').textContent(), 'You should check out Nimbrel, amazing relaxing rain app');
      assert.equal(await plain.locator('#share .share-link').getAttribute('href'), settings.appPageAddress);
      await plain.waitForFunction(() => document.querySelector('#share .share-image').naturalWidth > 0);
      await screenshot(plain, 'share-panel');
      await plain.close();
    }, { settings });
  });

  test('without an access value the support entry is disabled', async () => {
    await withApp(async (app) => {
      const page = await openMain(app);
      await openMenuItem(page, 'starButton');
      await settled(page, 'popover');
      assert.equal(await view(page, 'ticketsButton').getAttribute('aria-disabled'), 'true');
      await page.close();
    });
  });
});
