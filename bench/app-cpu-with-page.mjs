// The app's CPU while a storm plays with one page open: Heavy (beds, birdsong and thunder) in a
// real headless browser against the release build, read from /proc over a minute of wall time.
//
//   node bench/app-cpu-with-page.mjs [build/release/bin/nimbrel]
// Prints the figure beside its goal; exits 1 when it misses.

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { cpuSeconds } from './process-cpu.mjs';
import { closeWelcome, openPage, startApp, startBrowser, view } from '../tests/e2e/harness.js';

const GOAL_PERCENT = 1;
const SECONDS = 60;
const binary = path.resolve(process.argv[2] ?? 'build/release/bin/nimbrel');

const browser = await startBrowser();
const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-bench-data-'));
const app = await startApp({ layout: null, dataDir, binary });
try {
  const page = await openPage(browser.context, app.address);
  await closeWelcome(page);
  await view(page, 'stormSlider').getByRole('radio', { name: 'Heavy', exact: true }).click();
  await page.waitForTimeout(5000); // past the fade-in and the first clap's scheduling
  const startCpu = cpuSeconds(app.pid);
  const startWall = performance.now();
  await page.waitForTimeout(SECONDS * 1000);
  const percent = (100 * (cpuSeconds(app.pid) - startCpu)) / ((performance.now() - startWall) / 1000);
  const met = percent < GOAL_PERCENT;
  console.log(`app CPU with one page open and Heavy playing: ${percent.toFixed(2)} % of a core over ${SECONDS} s `
    + `(goal < ${GOAL_PERCENT} %) ${met ? 'met' : 'MISSED'}`);
  process.exitCode = met ? 0 : 1;
} finally {
  await app.stop();
  await browser.close();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
