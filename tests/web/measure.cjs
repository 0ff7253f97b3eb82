// Measures the web page in each browser: its size as `make serve-web` sends it, the time from
// navigation to its first frame, a long run on the virtual clock, the frames and pictures it
// shows a second, and the CPU that the browser's processes take for it beside a bare page that
// only putImageDatas a 320 x 200 canvas on every animation frame, in the same run; and the same
// for a hidden tab.
//   node tests/web/measure.cjs [WEB_DIR]      (make bench-web)
// CUBE_MEASURE_BROWSERS (chromium,firefox), CUBE_MEASURE_SECONDS (10) and CUBE_MEASURE_ROUNDS
// (6: demo, bare, demo, bare, ...) set the runs.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { findBrowser, loadPuppeteer, serve, launch, until } = require('./browser.cjs');

const webDir = path.resolve(process.argv[2] || 'build/web');
const seconds = Number(process.env.CUBE_MEASURE_SECONDS || 10);
const rounds = Number(process.env.CUBE_MEASURE_ROUNDS || 6);
const names = (process.env.CUBE_MEASURE_BROWSERS || 'chromium,firefox').split(',');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];  // odd counts
const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;

const bare = `<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
canvas { position: absolute; left: 0; top: 0; width: 960px; height: 720px; image-rendering: pixelated; }
</style></head><body><canvas width="320" height="200"></canvas><script>
const context = document.querySelector('canvas').getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
let n = 0;
function frame() {
  image.data[(n++ % 64000) * 4] = n & 255;
  context.putImageData(image, 0, 0);
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`;

// The bytes of a file as the server sends it to a browser that accepts what browsers accept.
function sent(url) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { 'Accept-Encoding': 'gzip, deflate, br' } }, (response) => {
      let bytes = 0;
      response.on('data', (chunk) => { bytes += chunk.length; });
      response.on('end', () => resolve({ bytes, encoding: response.headers['content-encoding'] || 'none' }));
    }).on('error', reject);
  });
}

async function sizes(url, files) {
  let raw = 0, total = 0;
  console.log('size as make serve-web sends it:');
  for (const file of files) {
    const size = fs.statSync(path.join(webDir, file)).size;
    const { bytes, encoding } = await sent(url + file);
    raw += size;
    total += bytes;
    console.log(`  ${file.padEnd(10)} ${String(size).padStart(7)} B raw ${String(bytes).padStart(7)} B sent (${encoding})`);
  }
  console.log(`  ${'all'.padEnd(10)} ${String(raw).padStart(7)} B raw ${String(total).padStart(7)} B sent` +
              ` (${(total / 1024).toFixed(1)} KiB; goal <= 60 KiB)`);
}

// CPU seconds of a process and every process under it, from /proc (children that have ended
// count in their parent's).
function treeSeconds(root) {
  const ticks = 100;  // USER_HZ
  const parent = new Map(), used = new Map();
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
    } catch (error) {
      continue;  // gone meanwhile
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(pid), Number(fields[1]));
    used.set(Number(pid), fields.slice(11, 15).reduce((a, b) => a + Number(b), 0) / ticks);
  }
  let total = 0;
  for (const [pid, seconds] of used) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0)
      if (p === root) { total += seconds; break; }
  }
  return total;
}

async function measure(puppeteer, found, server) {
  const browser = await launch(puppeteer, found);
  const pid = browser.process().pid;
  const label = `${found.name} ${(await browser.version()).replace(/^[^/]*\//, '')}`;
  console.log(`\n== ${label}`);
  try {
    // Navigation to the first picture of the cube on the canvas, each time with an empty cache.
    const times = [];
    let asked = [];
    for (let i = 0; i < 10; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const files = [];
      page.on('request', (request) => files.push(new URL(request.url()).pathname.replace('/page/', '')));
      await page.goto(server.url + 'page/index.html');
      await until(page, 'window.cube.firstPicture !== null');
      times.push(await page.evaluate(() => window.cube.firstPicture));
      if (i === 0) asked = files.filter((file) => fs.existsSync(path.join(webDir, file)));
      await context.close();
    }
    await sizes(server.url + 'page/', asked);
    console.log(`navigation to first frame, 10 loads: median ${median(times).toFixed(1)} ms,` +
                ` ${Math.min(...times).toFixed(1)} to ${Math.max(...times).toFixed(1)} ms (goal <= 150 ms)`);

    // A long run on the virtual clock: how long it takes, and the longest the page kept a
    // question waiting meanwhile (it lets the browser in every few milliseconds).
    for (const frames of [100000, 300000]) {
      const page = await browser.newPage();
      const start = Date.now();
      await page.goto(`${server.url}page/index.html?frames=${frames}`);
      let longest = 0;
      for (;;) {
        const question = Date.now();
        const state = await page.evaluate(() => window.cube.state);
        longest = Math.max(longest, Date.now() - question);
        if (state !== 'running' && state !== 'loading') break;
        await sleep(100);
      }
      const hashed = await page.evaluate(() => window.cube.hashes !== null);
      console.log(`?frames=${frames}${hashed ? ', every frame hashed' : ''}: ended after` +
                  ` ${((Date.now() - start) / 1000).toFixed(1)} s, the page answering within ${longest} ms`);
      await page.close();
    }

    async function busy(url, measure) {
      const page = await browser.newPage();
      await page.goto(url);
      // A click, as a visitor's: a headless page has no focus of its own.
      await page.mouse.click(480, 300);
      await sleep(1000);  // settle
      const before = treeSeconds(pid);
      const sample = measure ? await measure(page) : (await sleep(seconds * 1000), null);
      const share = (treeSeconds(pid) - before) / seconds * 100;
      await page.close();
      return { share, sample };
    }
    const counts = (page) => page.evaluate(() => [performance.now(), window.cube.frames, window.cube.pictures]);
    async function demoRun(page) {
      const [t0, f0, p0] = await counts(page);
      await sleep(seconds * 1000);
      const [t1, f1, p1] = await counts(page);
      const span = (t1 - t0) / 1000;
      return { fps: (f1 - f0) / span, pps: (p1 - p0) / span };
    }
    const shares = { demo: [], bare: [] };
    const rates = [];
    for (let round = 0; round < rounds; ++round) {
      const demo = await busy(server.url + 'page/index.html', demoRun);
      shares.demo.push(demo.share);
      rates.push(demo.sample);
      shares.bare.push((await busy(server.url + 'bare.html')).share);
    }
    for (const r of rates)
      console.log(`demo: ${r.fps.toFixed(2)} frames/s (goal 70.0 +- 0.2), ${r.pps.toFixed(2)} pictures/s`);
    const show = (list) => list.map((s) => s.toFixed(1)).join(', ');
    console.log(`CPU % of one core, all of the browser's processes, over ${seconds} s at 960 x 720, ${rounds} rounds:`);
    console.log(`  demo page: ${show(shares.demo)}; mean ${mean(shares.demo).toFixed(1)}`);
    console.log(`  bare putImageData page: ${show(shares.bare)}; mean ${mean(shares.bare).toFixed(1)}`);
    const ratio = mean(shares.demo) / mean(shares.bare);
    const differences = shares.demo.map((d, i) => d - shares.bare[i]);
    console.log(`  demo minus bare: ${differences.map((d) => d.toFixed(1)).join(', ')};` +
                ` mean ${mean(differences).toFixed(1)} points, ${ratio.toFixed(2)}x (goal <= 0, <= 1x)`);

    // A hidden tab: another page in front of the demo.
    const page = await browser.newPage();
    await page.goto(server.url + 'page/index.html');
    await sleep(1000);
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(1000);
    const state = await page.evaluate(() => document.visibilityState);
    const [, f0] = await counts(page);
    const before = treeSeconds(pid);
    await sleep(seconds * 1000);
    const share = (treeSeconds(pid) - before) / seconds * 100;
    const [, f1] = await counts(page);
    console.log(`hidden tab (visibilityState ${state}): all processes ${share.toFixed(2)} % over ${seconds} s,` +
                ` ${f1 - f0} frames of the demo run`);
  } finally {
    await browser.close();
  }
}

async function main() {
  const puppeteer = loadPuppeteer();
  const found = names.map(findBrowser).filter((b) => b);
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-measure-'));
  fs.cpSync(webDir, path.join(site, 'page'), { recursive: true });
  fs.writeFileSync(path.join(site, 'bare.html'), bare);
  const server = await serve(site);
  try {
    if (!puppeteer || found.length === 0) {
      await sizes(server.url + 'page/', ['index.html', 'cube.js', 'cube.wasm']);
      throw new Error('no browser or no puppeteer-core (scripts/install-deps): nothing more measured');
    }
    for (const name of names)
      if (!findBrowser(name)) console.log(`\n== ${name} is not installed: not measured`);
    for (const browser of found) await measure(puppeteer, browser, server);
  } finally {
    server.stop();
    fs.rmSync(site, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error.message || error); process.exit(1); });
