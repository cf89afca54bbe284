// The app's memory while one page floods it with slider events: a million value changes sent as
// fast as a socket takes them, with the replies read and dropped. The release build's resident
// set is sampled from /proc every 50 ms; the figure is its peak over the idle app's.
//
//   node bench/app-memory-inbound-flood.mjs [build/release/bin/nimbrel]
// Prints the figure beside its goal; exits 1 when it misses.

import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const GOAL_MB = 10;
const EVENTS = 1_000_000;
const binary = path.resolve(process.argv[2] ?? 'build/release/bin/nimbrel');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
function residentBytes(pid) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]) * 1024;
}

async function startApp(dataDir) {
  const child = spawn(binary, ['run', '--port', '0', '--data-dir', dataDir], {
    env: { ...process.env, SDL_AUDIODRIVER: 'dummy' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.stderr.resume();
  let output = '';
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`nimbrel printed no address in 20 s:\n${output}`)), 20000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /Nimbrel's page: http:\/\/127\.0\.0\.1:(\d+)\//.exec(output);
      if (match) {
        clearTimeout(timer);
        resolve(Number(match[1]));
      }
    });
    child.on('exit', (code) => reject(new Error(`nimbrel exited with ${code}:\n${output}`)));
  });
  child.stdout.resume();
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return { pid: child.pid, port, stop: () => { child.kill('SIGTERM'); return exited; } };
}

// One masked text frame, as a browser sends it.
function frame(text) {
  const payload = Buffer.from(text);
  const mask = crypto.randomBytes(4);
  const length = payload.length;
  const head = length < 126 ? Buffer.from([0x81, 0x80 | length]) : Buffer.from([0x81, 0x80 | 126, length >> 8, length & 0xff]);
  for (let i = 0; i < length; ++i) payload[i] ^= mask[i & 3];
  return Buffer.concat([head, mask, payload]);
}

// A raw WebSocket on /ui: resolves with the socket and the snapshot's text once it has come.
function openPage(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ port, host: '127.0.0.1' });
    const host = `127.0.0.1:${port}`;
    socket.write(`GET /ui HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\nUpgrade: websocket\r\n`
      + `Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n\r\n`);
    let buffer = Buffer.alloc(0);
    let upgraded = false;
    const onData = (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      if (!upgraded) {
        const end = buffer.indexOf('\r\n\r\n');
        if (end < 0) return;
        if (!buffer.subarray(0, end).toString().startsWith('HTTP/1.1 101')) reject(new Error(buffer.toString()));
        upgraded = true;
        buffer = buffer.subarray(end + 4);
      }
      if (buffer.length < 2) return;
      let length = buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) { length = buffer.readUInt16BE(2); offset = 4; }
      if (length === 127) { length = Number(buffer.readBigUInt64BE(2)); offset = 10; }
      if (buffer.length < offset + length) return;
      socket.off('data', onData);
      socket.on('data', () => {}); // replies and commits: read and dropped
      resolve({ socket, snapshot: buffer.subarray(offset, offset + length).toString() });
    };
    socket.on('data', onData);
    socket.on('error', reject);
  });
}

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-bench-data-'));
const app = await startApp(dataDir);
try {
  const { socket, snapshot } = await openPage(app.port);
  const slider = JSON.parse(snapshot).views.find((view) => view.class === 'Slider');
  const viewId = slider ? slider.id : 1;
  await wait(2000);
  const idle = residentBytes(app.pid);
  let peak = idle;
  const sampler = setInterval(() => { peak = Math.max(peak, residentBytes(app.pid)); }, 50);
  const start = performance.now();
  for (let i = 0; i < EVENTS; ++i) {
    const more = socket.write(frame(`{"type":"valueChanged","view":${viewId},"value":${(i % 1000) / 1000}}`));
    if (!more) await new Promise((resolve) => socket.once('drain', resolve));
  }
  const seconds = (performance.now() - start) / 1000;
  await wait(2000);
  clearInterval(sampler);
  const settled = residentBytes(app.pid);
  const overMb = (peak - idle) / (1024 * 1024);
  const met = overMb < GOAL_MB;
  console.log(`app memory while one page sends ${EVENTS} slider events (${seconds.toFixed(1)} s): peak `
    + `${overMb.toFixed(1)} MB over the idle ${(idle / 1048576).toFixed(1)} MB, settled at `
    + `${(settled / 1048576).toFixed(1)} MB (goal < ${GOAL_MB} MB over idle) ${met ? 'met' : 'MISSED'}`);
  process.exitCode = met ? 0 : 1;
  socket.destroy();
} finally {
  await app.stop();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
