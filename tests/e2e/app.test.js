// The app's own main screen, served by `nimbrel run` itself (not the gallery): a new user closes
// the welcome screen and sees Summer with its weather icon and the start hint, and the page loads
// without a console error or a failed request. (main-screen.test.js follows the user further.)

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { closeWelcome, openPage, resultsDir, startApp, startBrowser, view } from './harness.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a new user sees the main screen on Summer, and the page logs no error', async (t) => {
  const app = await startApp({ layout: null, extra: ['--audio-out', 'null'] });
  try {
    const problems = [];
    // A request that failed counts unless the same address was fetched in full afterwards (a
    // frame's load cut short by a newer load of the same page leaves nothing missing).
    const failed = [];
    const fetched = new Set();
    const page = await openPage(browser.context, app.address, (p) => {
      p.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
      p.on('requestfailed', (request) => failed.push({ url: request.url(), why: request.failure()?.errorText }));
      p.on('requestfinished', async (request) => {
        const response = await request.response();
        if (response && response.status() < 400) fetched.add(request.url());
      });
      p.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
    });
    await closeWelcome(page);
    await view(page, 'currentStormLabel').waitFor();
    assert.equal(await view(page, 'currentStormLabel').textContent(), 'Summer Storm');
    await view(page, 'startHelpText').waitFor();
    assert.equal(await view(page, 'startHelpText').textContent(), 'Pick a storm, press play');
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(artefacts, 'main-screen.png') });
    // Give late requests (icons, modules) the time to fail if they were going to.
    await page.waitForTimeout(500);
    for (const { url, why } of failed) {
      if (fetched.has(url)) t.diagnostic(`a load cut short and made good: ${url} (${why})`);
      else problems.push(`failed: ${url} (${why})`);
    }
    assert.deepEqual(problems, []);
    // The weather icon shows Summer's page.
    const icon = page.frameLocator('[data-name="weatherIconWebView"] iframe');
    assert.match(await icon.locator('svg').getAttribute('aria-label'), /^Summer storm/);
    // What the head links (the manifest, icons, fonts, styles), as a browser installing the app
    // fetches it: each is there, in its own type.
    const links = await page.evaluate(() => Promise.all([...document.querySelectorAll('link[href]')].map(async (link) => {
      const response = await fetch(link.href);
      return { rel: link.rel, status: response.status, type: response.headers.get('content-type') };
    })));
    assert.deepEqual(links.filter((link) => link.status !== 200), []);
    assert.equal(links.find((link) => link.rel === 'manifest')?.type, 'application/manifest+json');
    await page.close();
  } finally {
    await app.stop();
  }
});
