// The app's CPU while someone holds its connections open until it has no descriptor left, and
// how soon a new request is answered then. The release build runs under `prlimit --nofile=1024`
// (soft and hard, so raising the soft limit cannot help); 1,500 idle connections are held, from
// one loopback address and then spread over sixty (127.0.0.x: with its 32-a-address cap alone the
// server never runs out from one host). CPU is read from /proc over five seconds of wall time.
//
//   node bench/app-cpu-out-of-descriptors.mjs [build/release/bin/nimbrel]
// Prints the figures beside their goals; exits 1 when one is missed.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { cpuSeconds } from './process-cpu.mjs';

const GOAL_PERCENT = 20;
const GOAL_ANSWER_MS = 2000;
const HELD = 1500;
const SECONDS = 5;
const binary = path.resolve(process.argv[2] ?? 'build/release/bin/nimbrel');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function startApp(dataDir) {
  const child = spawn('prlimit', ['--nofile=1024', '--', binary, 'run', '--port', '0', '--data-dir', dataDir], {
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

// Connections that send nothing and stay open until destroyed.
function hold(port, count, addresses) {
  const sockets = [];
  for (let i = 0; i < count; ++i) {
    const socket = net.connect({ port, host: '127.0.0.1', localAddress: addresses[i % addresses.length] });
    socket.on('error', () => {});
    sockets.push(socket);
  }
  return sockets;
}

function answerTime(port) {
  const start = performance.now();
  return new Promise((resolve) => {
    const request = http.get({ port, host: '127.0.0.1', path: '/', agent: false, timeout: 30000 }, (response) => {
      response.resume();
      response.on('end', () => resolve({ status: response.statusCode, ms: performance.now() - start }));
    });
    request.on('timeout', () => request.destroy());
    request.on('error', () => resolve({ status: 0, ms: performance.now() - start }));
  });
}

async function measure(what, addresses) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'nimbrel-bench-data-'));
  const app = await startApp(dataDir);
  let sockets = [];
  try {
    sockets = hold(app.port, HELD, addresses);
    await wait(2000); // connected, accepted or waiting
    const startCpu = cpuSeconds(app.pid);
    const startWall = performance.now();
    await wait(SECONDS * 1000);
    const percent = (100 * (cpuSeconds(app.pid) - startCpu)) / ((performance.now() - startWall) / 1000);
    const answer = await answerTime(app.port);
    const met = percent < GOAL_PERCENT && answer.status === 200 && answer.ms < GOAL_ANSWER_MS;
    console.log(`app CPU with ${HELD} idle connections held from ${what} under prlimit --nofile=1024: `
      + `${percent.toFixed(2)} % of a core over ${SECONDS} s (goal < ${GOAL_PERCENT} %); a new request answered `
      + `${answer.status} in ${answer.ms.toFixed(0)} ms (goal 200 in < ${GOAL_ANSWER_MS} ms) ${met ? 'met' : 'MISSED'}`);
    return met;
  } finally {
    for (const socket of sockets) socket.destroy();
    await app.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }
}

const oneAddress = await measure('one address', ['127.0.0.1']);
const spread = Array.from({ length: 60 }, (_, i) => `127.0.0.${i + 2}`);
const manyAddresses = await measure('sixty addresses', spread);
process.exitCode = oneAddress && manyAddresses ? 0 : 1;
