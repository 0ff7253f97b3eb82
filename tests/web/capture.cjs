// cube-capture (CUBE_CAPTURE) for the web tests: the frames and the screen of a run, and the
// colours the monitor shows for the DAC, as the page's canvas must hold them.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const capture = process.env.CUBE_CAPTURE;

// A run of cube-capture with these options: its exit code, standard output, every presented
// frame (64,000 bytes each, one Buffer) and the final text screen.
function captured(args) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-capture-'));
  try {
    const raw = path.join(scratch, 'frames.raw'), text = path.join(scratch, 'screen.txt');
    const run = spawnSync(capture, [...args, '--raw', raw, '--text', text], { encoding: 'latin1' });
    return { code: run.status, stdout: run.stdout, raw: fs.readFileSync(raw),
             text: fs.readFileSync(text, 'utf8') };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// The SHA-256 of each frame, as the page's hook gives them.
function frameHashes(raw) {
  const hashes = [];
  for (let at = 0; at < raw.length; at += 64000)
    hashes.push(crypto.createHash('sha256').update(raw.subarray(at, at + 64000)).digest('hex'));
  return hashes;
}

// The colours of a frame as the monitor shows them, from the PLTE chunk of cube-capture's indexed
// PNG: each as the canvas holds it (red, green, blue, opaque), read as one little-endian word.
function shownColours(angles) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-capture-'));
  try {
    const png = path.join(scratch, 'frame.png');
    execFileSync(capture, ['--angles', angles, '--png', png]);
    const data = fs.readFileSync(png);
    for (let at = 8; at < data.length; at += 12 + data.readUInt32BE(at)) {
      if (data.toString('latin1', at + 4, at + 8) !== 'PLTE') continue;
      const rgb = data.subarray(at + 8, at + 8 + data.readUInt32BE(at));
      return Array.from({ length: rgb.length / 3 }, (_, i) =>
        (0xFF000000 | rgb[i * 3 + 2] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3]) >>> 0);
    }
    throw new Error('no palette in ' + png);
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

module.exports = { captured, frameHashes, shownColours };
