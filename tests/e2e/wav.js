// Reading back what the app wrote with --audio-out FILE.wav, for the page tests that listen.

import assert from 'node:assert/strict';
import fs from 'node:fs';

// A WAV file's samples per channel as numbers in [-1, 1] (16/24/32-bit PCM or 32-bit float).
export function readWav(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF', 'a RIFF file');
  assert.equal(bytes.toString('latin1', 8, 12), 'WAVE');
  let format = null;
  let data = null;
  for (let at = 12; at + 8 <= bytes.length;) {
    const id = bytes.toString('latin1', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    const body = bytes.subarray(at + 8, Math.min(bytes.length, at + 8 + size));
    if (id === 'fmt ') {
      let code = body.readUInt16LE(0);
      if (code === 0xfffe) code = body.readUInt16LE(24); // WAVE_FORMAT_EXTENSIBLE: the sub-format's first word
      format = { code, channels: body.readUInt16LE(2), sampleRate: body.readUInt32LE(4), bits: body.readUInt16LE(14) };
    } else if (id === 'data') {
      data = body;
    }
    at += 8 + size + (size % 2);
  }
  assert.ok(format && data, 'a fmt and a data chunk');
  const width = format.bits / 8;
  const frames = Math.floor(data.length / (width * format.channels));
  const channels = Array.from({ length: format.channels }, () => new Float32Array(frames));
  for (let frame = 0; frame < frames; ++frame) {
    for (let channel = 0; channel < format.channels; ++channel) {
      const at = (frame * format.channels + channel) * width;
      let value;
      if (format.code === 3) value = data.readFloatLE(at);
      else if (format.bits === 16) value = data.readInt16LE(at) / 32768;
      else if (format.bits === 24) value = data.readIntLE(at, 3) / 8388608;
      else value = data.readInt32LE(at) / 2147483648;
      channels[channel][frame] = value;
    }
  }
  return { sampleRate: format.sampleRate, channels };
}

// The time of the first sample that is not zero, in seconds, or null.
export function firstSound(channels, sampleRate) {
  let first = Infinity;
  for (const samples of channels) {
    const at = samples.findIndex((value) => value !== 0);
    if (at >= 0) first = Math.min(first, at);
  }
  return Number.isFinite(first) ? first / sampleRate : null;
}

// The time just after the last non-zero sample of any channel.
export function lastSound(channels, sampleRate) {
  let last = 0;
  for (const samples of channels) {
    for (let i = samples.length - 1; i >= 0; --i) {
      if (samples[i] !== 0) {
        last = Math.max(last, i + 1);
        break;
      }
    }
  }
  return last / sampleRate;
}

function range(channels, sampleRate, from, to) {
  const first = Math.max(0, Math.floor(from * sampleRate));
  const last = Math.min(channels[0].length, Math.floor(to * sampleRate));
  assert.ok(last > first, `the file covers ${from.toFixed(2)}-${to.toFixed(2)} s (it holds ${(channels[0].length / sampleRate).toFixed(2)} s)`);
  return channels.map((samples) => samples.subarray(first, last));
}

export function rms(channels, sampleRate, from, to) {
  let sum = 0;
  let count = 0;
  for (const samples of range(channels, sampleRate, from, to)) {
    for (const value of samples) sum += value * value;
    count += samples.length;
  }
  return Math.sqrt(sum / count);
}

// Where an app event falls in the file, as a span. The page reads the app's clock before it asks
// for something and again once it sees it done (`[from, by]`); the file's first sound is the
// storm's pick, made somewhere within its own such span. So the event lies between `earliest`
// and `latest` seconds into the file, however slowly the page's round trips went.
export function spanInFile(onset, pick, event) {
  return { earliest: onset + event[0] - pick[1], latest: onset + event[1] - pick[0] };
}
