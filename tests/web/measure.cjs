// Measures the web page in each browser: its size as `make serve-web` sends it, the time from
// navigation to its first frame, a long run on the virtual clock, the frames and pictures it
// shows a second, and the CPU that the browser's processes take for it beside a bare page that
// only putImageDatas a 320 x 200 canvas on every animation frame, in the same run, and which of
// the browser's threads take it, and the page's JavaScript per animation frame; and the CPU for a
// hidden tab.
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

// CPU seconds of each thread of a process and every process under it, from /proc, by the
// threads' names (numbered ones together): which part of the browser does the work. Children that
// have ended count in their parent's total alone.
function treeThreads(root) {
  const ticks = 100;  // USER_HZ
  const stat = (file) => {
    const text = fs.readFileSync(file, 'latin1');
    const close = text.lastIndexOf(')');
    const fields = text.slice(close + 2).split(' ');
    return { name: text.slice(text.indexOf('(') + 1, close), parent: Number(fields[1]),
             seconds: fields.slice(11, 13).reduce((a, b) => a + Number(b), 0) / ticks,
             children: fields.slice(13, 15).reduce((a, b) => a + Number(b), 0) / ticks };
  };
  const processes = new Map();
  for (const pid of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      processes.set(Number(pid), stat(`/proc/${pid}/stat`));
    } catch (error) {}  // gone meanwhile
  }
  const threads = new Map();
  let total = 0;
  for (const [pid, process] of processes) {
    let p = pid;
    while (p > 1 && p !== root) p = processes.get(p)?.parent ?? 0;
    if (p !== root) continue;
    total += process.seconds + process.children;
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch (error) {}
    for (const task of tasks) {
      try {
        const thread = stat(`/proc/${pid}/task/${task}/stat`);
        const name = thread.name.replace(/[\s#]*\d+$/, '');
        threads.set(name, (threads.get(name) || 0) + thread.seconds);
      } catch (error) {}
    }
  }
  return { total, threads };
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

    // The demo's frames and pictures are counted just outside the span whose CPU is read: a
    // question to the page costs the driver's end in the browser (BiDi's, in Firefox, some tens of
    // milliseconds in its parent process), which is none of the page's doing.
    const counts = (page) => page.evaluate(() => [performance.now(), window.cube.frames, window.cube.pictures]);
    async function busy(url, counted) {
      const page = await browser.newPage();
      await page.goto(url);
      // A click, as a visitor's: a headless page has no focus of its own.
      await page.mouse.click(480, 300);
      await sleep(1000);  // settle
      const start = counted ? await counts(page) : null;
      const before = treeThreads(pid);
      await sleep(seconds * 1000);
      const after = treeThreads(pid);
      const end = counted ? await counts(page) : null;
      const share = (after.total - before.total) / seconds * 100;
      const threads = new Map();
      for (const [name, used] of after.threads)
        threads.set(name, (used - (before.threads.get(name) || 0)) / seconds * 100);
      await page.close();
      const span = counted ? (end[0] - start[0]) / 1000 : 0;
      const sample = counted ? { fps: (end[1] - start[1]) / span, pps: (end[2] - start[2]) / span } : null;
      return { share, sample, threads };
    }
    const shares = { demo: [], bare: [] };
    const threads = { demo: new Map(), bare: new Map() };  // summed over the rounds
    const add = (sums, run) => {
      for (const [name, share] of run.threads) sums.set(name, (sums.get(name) || 0) + share);
    };
    const rates = [];
    for (let round = 0; round < rounds; ++round) {
      const demo = await busy(server.url + 'page/index.html', true);
      shares.demo.push(demo.share);
      rates.push(demo.sample);
      add(threads.demo, demo);
      const bareRun = await busy(server.url + 'bare.html', false);
      shares.bare.push(bareRun.share);
      add(threads.bare, bareRun);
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
    // Where it goes: the threads that take a third of a point or more in either page.
    console.log('  by thread (means; threads of a name together): demo, bare, demo minus bare');
    const named = [...new Set([...threads.demo.keys(), ...threads.bare.keys()])]
      .map((name) => [name, (threads.demo.get(name) || 0) / rounds, (threads.bare.get(name) || 0) / rounds])
      .filter(([, demo, bare]) => Math.max(demo, bare) >= 0.33)
      .sort((a, b) => b[1] - a[1]);
    for (const [name, demo, bare] of named)
      console.log(`    ${name.padEnd(16)} ${demo.toFixed(2).padStart(6)} ${bare.toFixed(2).padStart(6)}` +
                  ` ${(demo - bare >= 0 ? '+' : '') + (demo - bare).toFixed(2)}`);

    // The page's own JavaScript per animation frame (the program's wake runs in it), and the
    // putImageData in it, timed in the page: a run of each page, apart from the CPU's runs since
    // the timing costs a little itself.
    for (const [name, url] of [['demo', server.url + 'page/index.html'], ['bare', server.url + 'bare.html']]) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        const timed = window.timedFrames = { callbacks: 0, frame: 0, put: 0 };
        const ask = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => ask((time) => {
          const start = performance.now();
          callback(time);
          timed.frame += performance.now() - start;
          timed.callbacks++;
        });
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
          const start = performance.now();
          put.apply(this, args);
          timed.put += performance.now() - start;
        };
      });
      await page.goto(url);
      await page.mouse.click(480, 300);
      await sleep(1000);
      const read = () => page.evaluate(() => ({ ...window.timedFrames }));
      const before = await read();
      await sleep(seconds * 500);
      const after = await read();
      const callbacks = after.callbacks - before.callbacks;
      console.log(`${name} page's JavaScript per animation frame: ${((after.frame - before.frame) / callbacks).toFixed(3)} ms,` +
                  ` putImageData ${((after.put - before.put) / callbacks).toFixed(3)} ms of it (${callbacks} frames)`);
      await page.close();
    }

    // A hidden tab: another page in front of the demo.
    const page = await browser.newPage();
    await page.goto(server.url + 'page/index.html');
    await sleep(1000);
    const front = await browser.newPage();
    await front.bringToFront();
    await sleep(1000);
    const state = await page.evaluate(() => document.visibilityState);
    const [, f0] = await counts(page);
    const before = treeThreads(pid).total;
    await sleep(seconds * 1000);
    const share = (treeThreads(pid).total - before) / seconds * 100;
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
