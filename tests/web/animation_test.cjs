// The README's animation (docs/cube.webp) in Debian's chromium or firefox-esr: the browser's own
// decoder (ImageDecoder) finds every frame of a fresh cube-capture run, pixel for pixel, each
// timed to the millisecond from its refresh and looping for ever; and shown in a page it plays
// at the display's 70 frames a second, as screenshots over a few seconds show (a browser that
// stretched short frames, as they do under 11 ms, would play it at 10). CUBE_CAPTURE names the
// tool; CUBE_BROWSER is chromium (the default) or firefox.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findBrowser, loadPuppeteer, serve, launch, root } = require('./browser.cjs');
const { captured, shownColours } = require('./capture.cjs');

const browserName = process.env.CUBE_BROWSER || 'chromium';
const found = findBrowser(browserName);
const puppeteer = loadPuppeteer();
let PNG = null;
try {
  PNG = require('pngjs').PNG;
} catch (error) {}
if (!found || !puppeteer || !PNG) {
  console.log(!found ? `SKIP: ${browserName} is not installed (scripts/install-deps installs it)`
                     : 'SKIP: puppeteer-core or pngjs is not installed in tests/web' +
                       ' (scripts/install-deps)');
  process.exit(77);
}

// `make docs` makes it so: one whole period from these angles, twice as large, at 4:3.
const angles = '40,20,10', frames = 256, width = 640, height = 480;
const refreshNs = 800 * 449 * 1e9 / 25.175e6;  // 800 x 449 dots of 25.175 MHz
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-animation-'));
fs.copyFileSync(path.join(root, 'docs', 'cube.webp'), path.join(site, 'cube.webp'));
fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html><title>cube</title>' +
                 '<style>body { margin: 0 }</style><img id="cube" src="cube.webp" alt="">');

// The RGBA of every frame as the monitor showed it, at the animation's size, by its SHA-256.
function expectedFrames() {
  const run = captured(['--angles', angles, '--frames', String(frames)]);
  assert.strictEqual(run.raw.length, frames * 64000);
  const colours = shownColours(angles);
  const byHash = new Map();
  const rgba = new Uint32Array(width * height);
  for (let k = 0; k < frames; ++k) {
    for (let y = 0; y < height; ++y)
      for (let x = 0; x < width; ++x)
        rgba[y * width + x] = colours[run.raw[k * 64000 + Math.floor(y * 5 / 12) * 320 + (x >> 1)]];
    byHash.set(crypto.createHash('sha256').update(rgba).digest('hex'), k);
  }
  return byHash;
}

let server, browser, page, expected;
test.before(async () => {
  expected = expectedFrames();
  server = await serve(site);
  browser = await launch(puppeteer, found);
  page = await browser.newPage();
  await page.setViewport({ width, height });
  await page.goto(`${server.url}index.html`);
  await page.evaluate(() => document.getElementById('cube').decode());
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(site, { recursive: true, force: true });
});

test('the browser decodes every frame exactly, each at its refresh, looping for ever', async () => {
  const decoded = await page.evaluate(async (width, height) => {
    const data = await (await fetch('cube.webp')).arrayBuffer();
    const decoder = new ImageDecoder({ data, type: 'image/webp' });
    await decoder.tracks.ready;
    await decoder.completed;
    const track = decoder.tracks.selectedTrack;
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    const frames = [];
    for (let i = 0; i < track.frameCount; ++i) {
      const { image } = await decoder.decode({ frameIndex: i });
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, width, height).data;
      const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', pixels));
      frames.push({ start: image.timestamp, duration: image.duration,
                    hash: Array.from(hash, (b) => b.toString(16).padStart(2, '0')).join('') });
      image.close();
    }
    return { loops: track.repetitionCount === Infinity, frames };
  }, width, height);
  assert.ok(decoded.loops, 'the animation does not loop for ever');
  assert.strictEqual(decoded.frames.length, frames);
  decoded.frames.forEach((frame, k) => {
    assert.strictEqual(expected.get(frame.hash), k, `frame ${k} is not cube-capture's frame ${k}` +
                       ' (if the drawing changed on purpose, make docs)');
    // Microseconds, each start within half a millisecond of the refresh that showed it.
    assert.ok(Math.abs(frame.start * 1000 - k * refreshNs) <= 500000, `frame ${k} starts at ` +
              `${frame.start} us`);
    assert.ok(frame.duration === 14000 || frame.duration === 15000,
              `frame ${k} lasts ${frame.duration} us`);
  });
  const last = decoded.frames[frames - 1];
  assert.strictEqual(last.start + last.duration, 3653000);  // 256 refreshes, to the millisecond
});

test('shown in a page it plays at 70 frames a second', async () => {
  // Screenshots of the image for three seconds, each the frame up at about its middle.
  const shots = [];
  const begin = Date.now();
  while (Date.now() - begin < 3000) {
    const before = Date.now();
    const png = await page.screenshot({ clip: { x: 0, y: 0, width, height } });
    shots.push({ at: (before + Date.now()) / 2 - begin, png });
  }
  let turns = 0, previous = -1;
  const points = shots.map(({ at, png }, n) => {
    const image = PNG.sync.read(png);
    const k = expected.get(crypto.createHash('sha256').update(image.data).digest('hex'));
    assert.ok(k !== undefined, `screenshot ${n} is none of the frames`);
    if (k < previous) ++turns;
    previous = k;
    return [at, turns * frames + k];
  });
  assert.ok(points.length >= 10, `only ${points.length} screenshots in 3 s`);
  // The rate is the slope of the frame shown against the time, by least squares.
  const mean = (f) => points.reduce((sum, p) => sum + f(p), 0) / points.length;
  const t = mean((p) => p[0]), k = mean((p) => p[1]);
  const slope = mean((p) => (p[0] - t) * (p[1] - k)) / mean((p) => (p[0] - t) ** 2);
  const rate = slope * 1000;
  console.log(`${browserName}: ${points.length} screenshots, ${rate.toFixed(2)} frames a second`);
  assert.ok(Math.abs(rate - 70.086) < 3.5, `it plays at ${rate.toFixed(2)} frames a second`);
});
