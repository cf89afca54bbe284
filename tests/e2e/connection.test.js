// The page's connection: it reconnects by itself after the app restarts, and beyond loopback it
// works only through the printed address with its token.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { openPage, startApp, startBrowser, view } from './harness.js';

const statusText = (page) => page.locator('[data-name="statusLabel"] .label-text').textContent();

describe('connection', () => {
  let browser;
  before(async () => { browser = await startBrowser(); });
  after(async () => { await browser?.close(); });

  test('the page shows that it is reconnecting and comes back when the app restarts', async () => {
    let app = await startApp();
    const { port } = app;
    try {
      const page = await openPage(browser.context, app.address);
      await app.stop();
      await page.waitForFunction(() => document.body.dataset.connection === 'reconnecting');
      assert.match(await page.locator('#status').textContent(), /Reconnecting/);
      assert.equal(await page.locator('#status').isVisible(), true);

      app = await startApp({ port });
      await page.waitForFunction(() => Number(document.body.dataset.snapshots) >= 2);
      await page.waitForFunction(() => document.body.dataset.connection === 'open');
      assert.equal(await page.locator('#status').isHidden(), true);
      // The new app starts from scratch, and the page drives it.
      assert.equal(await statusText(page), 'taps: 0');
      await view(page, 'tapButton').click();
      await page.waitForFunction(() =>
        document.querySelector('[data-name="statusLabel"] .label-text')?.textContent === 'taps: 1');
      await page.close();
    } finally {
      await app.stop();
    }
  });

  test('listening on every interface, nothing works without the token', async () => {
    const app = await startApp({ listen: '0.0.0.0' });
    try {
      const address = new URL(app.address);
      const token = address.searchParams.get('token');
      assert.match(token ?? '', /^[0-9a-f]{32}$/);
      const bare = `http://127.0.0.1:${address.port}`;

      // A browser without the token gets nothing: not the page, its modules, resources or /ui.
      for (const target of ['/', '/main.js', '/resources/www/summer.html', '/ui']) {
        const response = await fetch(bare + target);
        assert.equal(response.status, 401, target);
      }
      const wrong = await fetch(`${bare}/?token=${'0'.repeat(32)}`, { redirect: 'manual' });
      assert.equal(wrong.status, 401);

      // The printed address: the page loads, the token leaves the address bar, the cookie keeps it.
      const page = await openPage(browser.context, `${bare}/?token=${token}`);
      assert.equal(page.url(), `${bare}/`);
      await view(page, 'tapButton').click();
      await page.waitForFunction(() =>
        document.querySelector('[data-name="statusLabel"] .label-text')?.textContent === 'taps: 1');
      const again = await openPage(browser.context, `${bare}/`);
      assert.equal(await statusText(again), 'taps: 1');
      await page.close();
      await again.close();
      assert.equal(app.log().includes(token), false, 'the token is never logged');
    } finally {
      await app.stop();
    }
  });

  test('the page shows a notice when the app has no audio output', async () => {
    const app = await startApp({ env: { SDL_AUDIODRIVER: 'nimbrel-no-such-driver' } });
    try {
      const page = await openPage(browser.context, app.address);
      await page.waitForFunction(() => !document.getElementById('notice').hidden);
      assert.match(await page.locator('#notice').textContent(), /audio output/i);
      await page.close();
    } finally {
      await app.stop();
    }
  });
});
