// The app's own main screen, served by `nimbrel run` itself (not the gallery): a new user sees
// Summer with its weather icon and the start hint, and the page loads without a console error
// or a failed request.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import fs from 'node:fs';
import path from 'node:path';
import { openPage, resultsDir, startApp, startBrowser, view } from './harness.js';

const artefacts = path.join(resultsDir, 'screens');
fs.mkdirSync(artefacts, { recursive: true });

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a new user sees the main screen on Summer, and the page logs no error', async () => {
  const app = await startApp({ layout: null, extra: ['--audio-out', 'null'] });
  try {
    const problems = [];
    const page = await openPage(browser.context, app.address, (p) => {
      p.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
      p.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
      p.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
    });
    await view(page, 'currentStormLabel').waitFor();
    assert.equal(await view(page, 'currentStormLabel').textContent(), 'Summer Storm');
    await view(page, 'startHelpText').waitFor();
    assert.equal(await view(page, 'startHelpText').textContent(), 'Pick a storm, press play');
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(artefacts, 'main-screen.png') });
    // Give late requests (icons, modules) the time to fail if they were going to.
    await page.waitForTimeout(500);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    await app.stop();
  }
});
