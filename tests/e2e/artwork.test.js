// The artwork in a real browser: the weather icon pages as the icon area shows them, the images,
// and the web app manifest with the icons the build renders.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { nimbrelBinary, repository, startBrowser } from './harness.js';

const sources = path.join(repository, 'resources');
// What the build assembled beside the app (bin/../resources), generated icons included.
const built = path.resolve(path.dirname(nimbrelBinary), '..', 'resources');

describe('artwork', () => {
  let browser;
  before(async () => {
    browser = await startBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  // Opens a weather page in a 160 x 160 frame, as the icon area does, and reports what it did.
  async function openWeather(name, reducedMotion) {
    const page = await browser.context.newPage();
    await page.emulateMedia({ reducedMotion });
    await page.setViewportSize({ width: 160, height: 160 });
    const url = pathToFileURL(path.join(sources, 'www', `${name}.html`)).href;
    const requests = [];
    const errors = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    const state = await page.evaluate(() => ({
      overflow: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
      backgrounds: [document.documentElement, document.body].map((e) => getComputedStyle(e).backgroundColor),
      animations: document.getAnimations().map((a) => a.playState),
    }));
    await page.close();
    return { url, requests, errors, ...state };
  }

  for (const name of ['summer', 'spring', 'thunder', 'random']) {
    test(`${name}.html is self-contained, transparent, fits the icon area and honours reduced motion`, async () => {
      const moving = await openWeather(name, 'no-preference');
      assert.deepEqual(moving.requests, [moving.url], 'no request leaves the page');
      assert.deepEqual(moving.errors, []);
      assert.deepEqual(moving.overflow, [160, 160], 'nothing to scroll');
      assert.deepEqual(moving.backgrounds, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
      assert.ok(moving.animations.length > 0 && moving.animations.every((s) => s === 'running'));

      const still = await openWeather(name, 'reduce');
      assert.ok(still.animations.every((s) => s !== 'running'), `nothing moves: ${still.animations}`);
    });
  }

  test('every image decodes', async () => {
    const page = await browser.context.newPage();
    // A file: document may load file: images; the blank page may not.
    await page.goto(pathToFileURL(path.join(sources, 'images') + path.sep).href);
    const files = fs.readdirSync(path.join(sources, 'images')).filter((f) => f.endsWith('.svg'));
    assert.ok(files.length > 0);
    for (const file of files) {
      const url = pathToFileURL(path.join(sources, 'images', file)).href;
      const size = await page.evaluate((src) => new Promise((resolve) => {
        const image = new Image();
        image.onload = () => resolve([image.naturalWidth, image.naturalHeight]);
        image.onerror = () => resolve(null);
        image.src = src;
      }), url);
      assert.ok(size && size[0] > 0 && size[1] > 0, `${file} decodes`);
    }
    await page.close();
  });

  test('the manifest names icons that the build puts beside it, at their stated sizes', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(built, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Nimbrel');
    assert.equal(manifest.display, 'standalone');
    for (const icon of manifest.icons) {
      const file = path.join(built, icon.src);
      assert.ok(fs.existsSync(file), `${icon.src} is in the build's resources`);
      if (icon.type !== 'image/png') continue;
      const header = fs.readFileSync(file).subarray(0, 24);
      assert.equal(header.toString('latin1', 1, 4), 'PNG');
      assert.equal(`${header.readUInt32BE(16)}x${header.readUInt32BE(20)}`, icon.sizes);
    }
  });
});
