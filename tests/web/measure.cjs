// Measures the web page: its size as sent, the time from navigation to its first frame, a long
// run on the virtual clock, the frames and pictures it shows a second, and the CPU that the
// browser's renderer and GPU processes take for it beside a bare page that only putImageDatas a
// 320 x 200 canvas on every animation frame, in the same run; and the same for a hidden tab.
//   node tests/web/measure.cjs [WEB_DIR]      (make bench-web)
// CUBE_MEASURE_SECONDS (10) and CUBE_MEASURE_ROUNDS (6: demo, bare, demo, bare, ...) set the runs.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { findChromium, loadPuppeteer, serve, launch, until } = require('./browser.cjs');

const webDir = path.resolve(process.argv[2] || 'build/web');
const seconds = Number(process.env.CUBE_MEASURE_SECONDS || 10);
const rounds = Number(process.env.CUBE_MEASURE_ROUNDS || 6);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];  // odd counts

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

async function main() {
  const executablePath = findChromium();
  const puppeteer = loadPuppeteer();
  // The size of what a browser fetches: the files a served page asked for on its first load
  // (without a browser: the three it needs).
  function sizes(files) {
    let raw = 0, gzip = 0;
    console.log('size as sent (gzip -9):');
    for (const file of files) {
      const data = fs.readFileSync(path.join(webDir, file));
      const packed = zlib.gzipSync(data, { level: 9 }).length;
      raw += data.length;
      gzip += packed;
      console.log(`  ${file.padEnd(10)} ${String(data.length).padStart(7)} B raw ${String(packed).padStart(7)} B gzip`);
    }
    console.log(`  ${'all'.padEnd(10)} ${String(raw).padStart(7)} B raw ${String(gzip).padStart(7)} B gzip` +
                ` (${(gzip / 1024).toFixed(1)} KiB; goal <= 60 KB)`);
  }
  if (!executablePath || !puppeteer) {
    sizes(['index.html', 'cube.js', 'cube.wasm']);
    console.log('no chromium or no puppeteer-core (scripts/install-deps): nothing more to measure');
    return;
  }
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-measure-'));
  fs.cpSync(webDir, path.join(site, 'page'), { recursive: true });
  fs.writeFileSync(path.join(site, 'bare.html'), bare);
  const server = await serve(site);
  const browser = await launch(puppeteer, executablePath);
  try {
    // Navigation to the first picture of the cube on the canvas, each time with an empty cache.
    const times = [];
    for (let i = 0; i < 10; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const asked = [];
      page.on('request',
              (request) => asked.push(new URL(request.url()).pathname.replace('/page/', '')));
      await page.goto(server.url + 'page/index.html');
      await until(page, 'window.cube.firstPicture !== null');
      times.push(await page.evaluate(() => window.cube.firstPicture));
      if (i === 0) sizes(asked.filter((file) => fs.existsSync(path.join(webDir, file))));
      await context.close();
    }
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
        const asked = Date.now();
        const state = await page.evaluate(() => window.cube.state);
        longest = Math.max(longest, Date.now() - asked);
        if (state !== 'running' && state !== 'loading') break;
        await sleep(100);
      }
      const hashed = await page.evaluate(() => window.cube.hashes !== null);
      console.log(`?frames=${frames}${hashed ? ', every frame hashed' : ''}: ended after` +
                  ` ${((Date.now() - start) / 1000).toFixed(1)} s, the page answering within ${longest} ms`);
      await page.close();
    }

    const cdp = await browser.target().createCDPSession();
    // CPU seconds of the renderer and GPU processes (all of them: one page is open at a time).
    async function cpu() {
      const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
      const total = { renderer: 0, gpu: 0 };
      for (const p of processInfo) {
        if (p.type === 'renderer') total.renderer += p.cpuTime;
        if (p.type === 'GPU') total.gpu += p.cpuTime;
      }
      return total;
    }
    const shareOf = (before, after, span) => ({
      renderer: (after.renderer - before.renderer) / span * 100,
      gpu: (after.gpu - before.gpu) / span * 100,
    });
    async function busy(url, measure) {
      const page = await browser.newPage();
      await page.goto(url);
      // A click, as a visitor's: a headless page has no focus of its own.
      await page.mouse.click(480, 300);
      await sleep(1000);  // settle
      const before = await cpu();
      const sample = measure ? await measure(page) : (await sleep(seconds * 1000), null);
      const share = shareOf(before, await cpu(), seconds);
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
    let rates = [];
    for (let round = 0; round < rounds; ++round) {
      const demo = await busy(server.url + 'page/index.html', demoRun);
      shares.demo.push(demo.share);
      rates.push(demo.sample);
      shares.bare.push((await busy(server.url + 'bare.html')).share);
    }
    for (const r of rates)
      console.log(`demo: ${r.fps.toFixed(2)} frames/s (goal 70.0 +- 0.2), ${r.pps.toFixed(2)} pictures/s`);
    const sum = (s) => s.renderer + s.gpu;
    const show = (list) => list.map((s) => `${sum(s).toFixed(1)} (${s.renderer.toFixed(1)} + ${s.gpu.toFixed(1)})`).join(', ');
    const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
    console.log(`CPU % of one core, renderer + GPU processes, over ${seconds} s at 960 x 720, ${rounds} rounds:`);
    console.log(`  demo page: ${show(shares.demo)}; mean ${mean(shares.demo.map(sum)).toFixed(1)}`);
    console.log(`  bare putImageData page: ${show(shares.bare)}; mean ${mean(shares.bare.map(sum)).toFixed(1)}`);
    const differences = shares.demo.map((d, i) => sum(d) - sum(shares.bare[i]));
    console.log(`  demo minus bare: ${differences.map((d) => d.toFixed(1)).join(', ')};` +
                ` mean ${mean(differences).toFixed(1)} points (goal <= 0)`);

    // A hidden tab: another page in front of the demo.
    const page = await browser.newPage();
    await page.goto(server.url + 'page/index.html');
    await sleep(1000);
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(1000);
    const state = await page.evaluate(() => document.visibilityState);
    const [, f0] = await counts(page);
    const before = await cpu();
    await sleep(seconds * 1000);
    const share = sum(shareOf(before, await cpu(), seconds));
    const [, f1] = await counts(page);
    console.log(`hidden tab (visibilityState ${state}): renderer + GPU ${share.toFixed(2)} % over ${seconds} s,` +
                ` ${f1 - f0} frames of the demo run`);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(site, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
