// The app's own first screen, served by `nimbrel run` itself (not the gallery): it comes up
// through the application delegate, and the page loads it without a single console error.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openPage, startApp, startBrowser, view } from './harness.js';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('nimbrel run shows its first screen and the page logs no error', async () => {
  const app = await startApp({ layout: null, extra: ['--audio-out', 'null'] });
  try {
    const problems = [];
    const page = await openPage(browser.context, app.address, (p) => {
      p.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
      p.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
      p.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()}: ${response.url()}`); });
    });
    await view(page, 'loading').waitFor();
    assert.equal(await view(page, 'appName').textContent(), 'Nimbrel');
    assert.equal(await view(page, 'loading').textContent(), 'Loading\u2026');
    // Give late requests (icons, modules) the time to fail if they were going to.
    await page.waitForTimeout(500);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    await app.stop();
  }
});
