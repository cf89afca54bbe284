// Starts `nimbrel run` on the gallery layout and Debian's chromium for the page tests.
// Never downloads a browser: playwright-core drives /usr/bin/chromium.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repository = path.resolve(here, '..', '..');
export const gallery = path.join(here, 'gallery.json');
export const nimbrelBinary = process.env.NIMBREL_BIN ?? path.join(repository, 'build', 'test', 'bin', 'nimbrel');
// The app with the gallery as its first screen, built beside it.
const galleryBinary = process.env.NIMBREL_GALLERY_BIN ?? path.join(path.dirname(nimbrelBinary), 'nimbrel-gallery');
// Screenshots and measurements go beside the build being tested, never into the source tree.
export const resultsDir = process.env.NIMBREL_RESULTS ?? path.join(path.dirname(nimbrelBinary), '..', 'page-test-results');
fs.mkdirSync(resultsDir, { recursive: true });
const browserPath = process.env.NIMBREL_CHROMIUM ?? '/usr/bin/chromium';

// Runs the app with the gallery (or, with layout null, the app's own screens); resolves once it
// has printed the page's address. Port 0: the app binds a free port and prints it.
export async function startApp({ port = 0, listen = '127.0.0.1', layout = gallery, dataDir, extra = [], env = {}, binary } = {}) {
  const data = dataDir ?? fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-data-'));
  // Sound goes to SDL's dummy driver: the machines that run these tests have no sound device.
  const args = ['run', '--port', String(port), '--listen', listen, '--data-dir', data];
  if (layout) args.push('--layout-test', layout);
  args.push(...extra);
  const child = spawn(binary ?? (layout ? galleryBinary : nimbrelBinary), args, {
    env: { ...process.env, SDL_AUDIODRIVER: 'dummy', ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const address = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`nimbrel printed no address in 20 s:\n${output}\n${errors}`)), 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /Nimbrel's page: (\S+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`nimbrel exited with ${code} before printing its address:\n${output}\n${errors}`));
    });
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    address,
    pid: child.pid,
    port: Number(new URL(address).port),
    dataDir: data,
    log: () => errors,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// A fresh profile for every browser: nothing carries over between tests.
export async function startBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-e2e-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    viewport: { width: 750, height: 1334 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required'],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits for the app's first snapshot.
// `prepare(page)` runs before the page loads (to watch its WebSocket from the start).
export async function openPage(context, address, prepare = () => {}) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error));
  await prepare(page); // may register scripts that must be in place before the page loads
  await page.goto(address);
  await page.waitForFunction(() => Number(document.body.dataset.snapshots ?? 0) >= 1);
  return page;
}

export function view(page, name) {
  return page.locator(`[data-name="${name}"]`);
}

// A new user's first start shows the welcome screen over the main screen: closes it as the user
// would and waits until it has gone.
export async function closeWelcome(page) {
  await view(page, 'welcomeCloseButton').click();
  await view(page, 'welcomeScreen').waitFor({ state: 'detached' });
}
