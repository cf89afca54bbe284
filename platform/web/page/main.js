// Nimbrel's page: the app's display. It connects to /ui, mirrors the view tree, and sends the
// user's touches back. Everything about screens lives in the app; this page knows view classes.

import { Keyboard } from './accessibility.js';
import { AppClock } from './clock.js';
import { Connection } from './connection.js';
import { Input } from './input.js';
import { Overlays } from './overlays.js';
import { Screen } from './screen.js';

const clock = new AppClock();
const overlays = new Overlays(document);
const screen = new Screen({ stage: document.getElementById('stage'), root: document.getElementById('screen'), clock });
new Input(screen);
const keyboard = new Keyboard(screen);
screen.onChange = (change) => keyboard.changed(change);

function onMessage(message) {
  switch (message.type) {
    case 'snapshot':
      if (message.protocol !== 1) {
        overlays.setApp({ notice: 'This page does not match the running Nimbrel. Reload it.' });
        return;
      }
      screen.applySnapshot(message);
      overlays.setApp(message.app);
      document.body.dataset.snapshots = String(Number(document.body.dataset.snapshots ?? 0) + 1);
      break;
    case 'commit':
      screen.applyCommit(message);
      if (message.app) overlays.setApp(message.app);
      for (const action of message.actions ?? []) overlays.perform(action);
      break;
    case 'error':
      console.warn(`nimbrel: the app refused an event (${message.code}): ${message.message}`);
      break;
    default:
      break;
  }
}

const protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
const connection = new Connection({
  url: `${protocol}//${location.host}/ui`,
  clock,
  onMessage,
  onStatus(status) {
    overlays.setStatus(status);
    if (status === 'open') sendViewport();
  },
});
screen.sendEvent = (message) => connection.send(message);

function sendViewport() {
  connection.send({
    type: 'viewport',
    width: Math.max(1, Math.min(100000, Math.round(window.innerWidth))),
    height: Math.max(1, Math.min(100000, Math.round(window.innerHeight))),
  });
}
let viewportTimer = null;
window.addEventListener('resize', () => {
  clearTimeout(viewportTimer);
  viewportTimer = setTimeout(sendViewport, 200);
});

overlays.setStatus('connecting');
connection.start();

// For the page tests and measurements; nothing in the page depends on it.
window.nimbrel = { screen, clock, connection };
