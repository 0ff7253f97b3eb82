// The page in Debian's chromium: it loads from the static server, the cube turns, frames with
// the hooks equal cube-capture's, Escape brings the credits, Pause holds it, Ctrl+Pause ends with
// 255, and a missing file is said in words. CUBE_WEB_DIR and CUBE_CAPTURE name the page and the tool;
// CUBE_BROWSER is chromium (the default) or firefox.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { findBrowser, loadPuppeteer, serve, launch, until } = require('./browser.cjs');

const browserName = process.env.CUBE_BROWSER || 'chromium';
const found = findBrowser(browserName);
const puppeteer = loadPuppeteer();
if (!found || !puppeteer) {
  console.log(!found ? `SKIP: ${browserName} is not installed (scripts/install-deps installs it)`
                     : 'SKIP: puppeteer-core is not installed in tests/web (scripts/install-deps)');
  process.exit(77);
}

const webDir = process.env.CUBE_WEB_DIR;
const capture = process.env.CUBE_CAPTURE;
// The page as published, and copies that lack their wasm file or their glue.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-site-'));
fs.cpSync(webDir, path.join(site, 'page'), { recursive: true });
fs.mkdirSync(path.join(site, 'nowasm'));
for (const file of ['index.html', 'cube.js'])
  fs.copyFileSync(path.join(webDir, file), path.join(site, 'nowasm', file));
fs.writeFileSync(path.join(site, 'embed.html'),
                 '<!doctype html><title>embed</title><iframe src="page/index.html" width="640" height="480"></iframe>');
fs.mkdirSync(path.join(site, 'noglue'));
for (const file of ['index.html', 'cube.wasm'])
  fs.copyFileSync(path.join(webDir, file), path.join(site, 'noglue', file));

let server, browser;
test.before(async () => {
  server = await serve(site);
  browser = await launch(puppeteer, found);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(site, { recursive: true, force: true });
});

async function open(query = '', folder = 'page') {
  const page = await browser.newPage();
  await page.goto(`${server.url}${folder}/index.html${query}`);
  return page;
}

function captured(args) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-capture-'));
  const raw = path.join(scratch, 'frames.raw'), text = path.join(scratch, 'screen.txt');
  spawnSync(capture, [...args, '--raw', raw, '--text', text]);
  const frames = fs.readFileSync(raw), screen = fs.readFileSync(text, 'utf8');
  fs.rmSync(scratch, { recursive: true, force: true });
  const hashes = [];
  for (let at = 0; at < frames.length; at += 64000)
    hashes.push(crypto.createHash('sha256').update(frames.subarray(at, at + 64000)).digest('hex'));
  return { hashes, text: screen };
}

const canvasHash = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  return canvas.width + 'x' + canvas.height + ':' + canvas.toDataURL();
});

test('the cube turns in real time, shown at 4:3 in whole multiples of 320', async () => {
  const page = await open();
  await until(page, 'window.cube.pictures >= 2');
  const first = await canvasHash(page);
  await new Promise((resolve) => setTimeout(resolve, 200));
  const second = await canvasHash(page);
  assert.ok(first.startsWith('320x200:'), first.slice(0, 20));
  assert.notStrictEqual(first, second, 'two reads of the canvas 200 ms apart are the same');
  const box = await page.$eval('#screen', (c) => [c.clientWidth, c.clientHeight]);
  assert.deepStrictEqual(box, [960, 720]);
  assert.strictEqual(await page.evaluate(() => window.cube.state), 'running');
  await page.close();
});

for (const c of [{ angles: '40,20,10', frames: 30 }, { angles: '0,0,0', frames: 257 }]) {
  test(`angles=${c.angles}&frames=${c.frames}: the frames and the screen of cube-capture`, async () => {
    const want = captured(['--angles', c.angles, '--frames', String(c.frames)]);
    const page = await open(`?angles=${c.angles}&frames=${c.frames}`);
    await until(page, 'window.cube.state === "ended"');
    const got = await page.evaluate(() => window.cube);
    assert.strictEqual(got.exitCode, 0);
    assert.strictEqual(got.hashes.length, c.frames);
    assert.deepStrictEqual(got.hashes, want.hashes);
    assert.strictEqual(got.text, want.text);
    // The credits, drawn by the renderer: 720 x 400 at 4:3.
    assert.ok((await canvasHash(page)).startsWith('720x400:'));
    assert.match(await page.$eval('#status', (s) => s.textContent), /Exit code 0\./);
    await page.close();
  });
}

for (const how of ['keyboard', 'touch']) {
  // The driver emulates a touch screen in chromium only.
  const skip = how === 'touch' && found.browser !== 'chrome' && 'no touch screen to emulate here';
  test(`Escape from the ${how} brings the credits and exit code 0`, { skip }, async () => {
    const want = captured(['--frames', '1']);
    const page = await browser.newPage();
    // A touch screen has an Esc button of its own.
    if (how === 'touch') await page.setViewport({ width: 960, height: 720, hasTouch: true });
    await page.goto(`${server.url}page/index.html`);
    await until(page, 'window.cube.pictures >= 3');
    const button = await page.$eval('#escape', (b) => getComputedStyle(b).display);
    assert.strictEqual(button, how === 'touch' ? 'block' : 'none');
    if (how === 'touch') {
      await page.tap('#escape');
    } else {
      await page.click('#screen');
      assert.strictEqual(await page.$eval('#start', (s) => getComputedStyle(s).display), 'none');
      await page.keyboard.press('Escape');
    }
    await until(page, 'window.cube.state === "ended"');
    const got = await page.evaluate(() => window.cube);
    assert.strictEqual(got.exitCode, 0);
    assert.strictEqual(got.text, want.text);
    assert.ok((await canvasHash(page)).startsWith('720x400:'));
    await page.close();
  });
}

test('embedded in another page, it asks for a click and then takes the keys', async () => {
  const page = await browser.newPage();
  await page.goto(`${server.url}embed.html`);
  const frame = await (await page.$('iframe')).contentFrame();
  await frame.waitForFunction('window.cube && window.cube.pictures >= 2', { timeout: 20000 });
  const overlay = () => frame.$eval('#start', (s) => getComputedStyle(s).display);
  assert.strictEqual(await overlay(), 'flex');
  await frame.click('#start');
  assert.strictEqual(await overlay(), 'none');
  await page.keyboard.press('Escape');
  await frame.waitForFunction('window.cube.state === "ended"', { timeout: 20000 });
  assert.strictEqual(await frame.evaluate(() => window.cube.exitCode), 0);
  await page.close();
});

test('F11 and Alt+Enter toggle full screen', async () => {
  const page = await open();
  await until(page, 'window.cube.pictures >= 1');
  await page.click('#screen');
  const full = () => page.evaluate(() => document.fullscreenElement !== null);
  await page.keyboard.press('F11');
  await until(page, 'document.fullscreenElement !== null', 5000);
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await until(page, 'document.fullscreenElement === null', 5000);
  assert.strictEqual(await full(), false);
  assert.strictEqual(await page.evaluate(() => window.cube.state), 'running');
  await page.close();
});

test('text and other keys do not end the demo; Ctrl+Pause ends it with 255', async () => {
  const page = await open();
  await until(page, 'window.cube.pictures >= 3');
  await page.click('#screen');
  await page.keyboard.type('hello');
  for (const key of ['Enter', 'ArrowUp', 'F1', 'Tab']) await page.keyboard.press(key);
  await new Promise((resolve) => setTimeout(resolve, 200));
  assert.strictEqual(await page.evaluate(() => window.cube.state), 'running');
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 255);
  assert.match(await page.$eval('#status', (s) => s.textContent), /Exit code 255\./);
  await page.close();
});

test('Pause holds the picture until the next key, which only ends the pause', async () => {
  const page = await open();
  await until(page, 'window.cube.pictures >= 3');
  await page.click('#screen');
  await page.keyboard.press('Pause');
  await new Promise((resolve) => setTimeout(resolve, 300));
  const held = await canvasHash(page);
  const frames = await page.evaluate(() => window.cube.frames);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.strictEqual(await canvasHash(page), held, 'the picture moved while paused');
  assert.strictEqual(await page.evaluate(() => window.cube.frames), frames,
                     'frames were presented while paused');
  await page.keyboard.press('Escape');  // ends the pause and goes no further
  await until(page, `window.cube.frames > ${frames}`);
  assert.notStrictEqual(await canvasHash(page), held, 'the cube did not go on after a key');
  assert.strictEqual(await page.evaluate(() => window.cube.state), 'running');
  await page.keyboard.press('Escape');
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 0);
  await page.close();
});

test('too little memory: the report and exit code 203 on the page', async () => {
  const page = await open('?memory=1000');
  await until(page, 'window.cube.state === "ended"');
  const got = await page.evaluate(() => window.cube);
  assert.strictEqual(got.exitCode, 203);
  assert.match(await page.$eval('#status', (s) => s.textContent),
               /Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\. Exit code 203\./);
  await page.close();
});

test('a page that cannot run says why in words', async () => {
  const cases = [
    ['nowasm', '', /could not be loaded: cube\.wasm: 404/],
    ['noglue', '', /could not be loaded: cube\.js is missing/],
    ['page', '?frames=0', /cannot do: frames takes a whole number/],
    ['page', '?angles=1,2', /cannot do: angles takes X,Y,Z/],
    ['page', '', /cannot run WebAssembly/, () => { delete window.WebAssembly; }],
  ];
  for (const [folder, query, words, before] of cases) {
    const page = await browser.newPage();
    if (before) await page.evaluateOnNewDocument(before);
    await page.goto(`${server.url}${folder}/index.html${query}`);
    await until(page, 'window.cube.state === "failed"');
    assert.match(await page.$eval('#status', (s) => s.textContent), words);
    await page.close();
  }
});
