// The page in Debian's chromium or firefox-esr, as a visitor meets it: it loads from the static
// server and from the file system, the cube turns as large as fits with nothing over it, frames
// with the hooks equal cube-capture's and so do the canvas's colours, the demo's keys are taken
// and the browser's left to it, Pause, full screen, the end, touch, reduced motion, axe-core, and
// what goes wrong said in words. CUBE_WEB_DIR and CUBE_CAPTURE name the page and the tool;
// CUBE_BROWSER is chromium (the default) or firefox.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const { findBrowser, loadPuppeteer, serve, launch, until, root } = require('./browser.cjs');
const { captured, frameHashes, shownColours } = require('./capture.cjs');

const browserName = process.env.CUBE_BROWSER || 'chromium';
const found = findBrowser(browserName);
const puppeteer = loadPuppeteer();
let axePath = null;
try {
  axePath = require.resolve('axe-core/axe.min.js');
} catch (error) {
  puppeteer && console.log('axe-core is not installed in tests/web (scripts/install-deps)');
}
if (!found || !puppeteer || !axePath) {
  // Where npm could not install them, scripts/install-deps wrote down why.
  let why = ' (scripts/install-deps installs them)';
  try {
    why = ': ' + fs.readFileSync(path.join(__dirname, 'npm-failed.txt'), 'utf8').trim();
  } catch (error) {}
  console.log(!found ? `SKIP: ${browserName} is not installed (scripts/install-deps installs it)`
                     : `SKIP: puppeteer-core or axe-core is not installed in tests/web${why}`);
  process.exit(77);
}
const chromium = found.browser === 'chrome';

const webDir = process.env.CUBE_WEB_DIR;
// The page as published; copies that lack a file or hold a damaged one; pages that embed it.
const site = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-site-'));
fs.cpSync(webDir, path.join(site, 'page'), { recursive: true });
function variant(name, files, damaged = {}) {
  fs.mkdirSync(path.join(site, name));
  for (const file of files) fs.copyFileSync(path.join(webDir, file), path.join(site, name, file));
  for (const [file, bytes] of Object.entries(damaged))
    fs.writeFileSync(path.join(site, name, file), bytes);
}
variant('nowasm', ['index.html', 'cube.js']);
variant('noglue', ['index.html', 'cube.wasm']);
variant('badwasm', ['index.html', 'cube.js'],
        { 'cube.wasm': Buffer.from('\0asm\x01\0\0\0 not really') });
variant('badglue', ['index.html', 'cube.wasm'], { 'cube.js': 'this is not { JavaScript' });
// A module that loads but is not the demo's; the demo's with a custom section more, as another
// build's would differ; cube-wasm.js cut short, as an interrupted copy leaves it.
const wasmBytes = fs.readFileSync(path.join(webDir, 'cube.wasm'));
const emptyModule = Buffer.from('\0asm\x01\0\0\0', 'latin1');
variant('emptywasm', ['index.html', 'cube.js'], {
  'cube.wasm': emptyModule,
  'cube-wasm.js': `window.cubeWasm = '${emptyModule.toString('base64')}';\n`,
});
variant('otherwasm', ['index.html', 'cube.js'], {
  'cube.wasm': Buffer.concat([wasmBytes, Buffer.from('\0\x06\x05other', 'latin1')]),
});
variant('cutscript', ['index.html', 'cube.js', 'cube.wasm'], {
  'cube-wasm.js': fs.readFileSync(path.join(webDir, 'cube-wasm.js')).subarray(0, 50000),
});
// The page where it lies among the documents, as in a checkout or an installed copy.
fs.cpSync(webDir, path.join(site, 'checkout', 'docs', 'web'), { recursive: true });
fs.writeFileSync(path.join(site, 'checkout', 'README.md'), '# cube\n');
fs.copyFileSync(path.join(root, 'docs', 'cube.gif'), path.join(site, 'checkout', 'docs', 'cube.gif'));

let server, browser;
test.before(async () => {
  server = await serve(site);
  browser = await launch(puppeteer, found);
  // Pages of another site that embed it (localhost is not 127.0.0.1 to a browser).
  const other = server.url.replace('127.0.0.1', 'localhost');
  for (const [name, allow, size] of [['embed', '', [640, 480]],
                                     ['embed-fullscreen', ' allow="fullscreen"', [640, 480]],
                                     ['embed-small', '', [320, 240]]])
    fs.writeFileSync(path.join(site, name + '.html'), '<!doctype html><title>embed</title>' +
                     `<iframe src="${other}page/index.html" width="${size[0]}"` +
                     ` height="${size[1]}" style="border: 0"${allow}></iframe>`);
});
test.after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(site, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function open(query = '', { folder = 'page', viewport = null, on = browser } = {}) {
  const page = await on.newPage();
  if (viewport) await page.setViewport(viewport);
  await page.goto(`${server.url}${folder}/index.html${query}`);
  return page;
}

// The page with the cube turning, clicked as a visitor would before typing.
async function running(query = '', options = {}) {
  const page = await open(query, options);
  await until(page, 'window.cube.pictures >= 3');
  await page.click('#screen');
  return page;
}

const canvasHash = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  return canvas.width + 'x' + canvas.height + ':' + canvas.toDataURL();
});
const state = (page) => page.evaluate(() => window.cube.state);
const statusText = (page) => page.$eval('#status', (s) => s.textContent);
// The buttons a visitor sees, by id.
const shownButtons = (target) =>
  target.$$eval('button', (all) => all.filter((b) => b.checkVisibility()).map((b) => b.id));

// Keys pressed from now on, with whether the page cancelled the browser's action. This listener
// comes after the page's and cancels what a browser would do beyond the page (reload, the find
// bar) for the test's sake, except for the keys whose action the test looks at.
async function recordKeys(target) {
  await target.evaluate(() => {
    window.keysSeen = [];
    addEventListener('keydown', (event) => {
      if (!['Shift', 'Control', 'Alt'].includes(event.key))
        window.keysSeen.push(event.defaultPrevented);
      if (!['Tab', 'Enter', ' '].includes(event.key)) event.preventDefault();
    });
  });
}
// Presses 'Control+r' and the like; true when the page cancelled the browser's action for it.
async function press(page, combo, target = page) {
  const keys = combo.length > 1 ? combo.split('+') : [combo];
  const key = keys.pop();
  for (const modifier of keys) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  for (const modifier of keys.reverse()) await page.keyboard.up(modifier);
  const seen = await target.evaluate(() => window.keysSeen.splice(0));
  assert.strictEqual(seen.length, 1, `${combo}: ${seen.length} keydown events`);
  return seen[0];
}

const box = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
           height: r.height };
});
// Nothing the page shows lies over the picture.
async function assertUncovered(page, what) {
  const covering = await page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const over = (r) => r.width > 1 && r.height > 1 && r.left < picture.right - 0.5 &&
      r.right > picture.left + 0.5 && r.top < picture.bottom - 0.5 && r.bottom > picture.top + 0.5;
    return [...document.querySelectorAll('#about, #about *, #bar, #bar *, #transcript, #transcript *')]
      .filter((e) => !e.closest('.unseen') && over(e.getBoundingClientRect()))
      .map((e) => e.id || e.tagName);
  });
  assert.deepStrictEqual(covering, [], `${what}: over the picture`);
}

// Layouts: the picture as large as fits at 4:3 with the line of keys and buttons beside it or
// below; whole multiples of 320 where that costs little (width: the picture's, in CSS px).
const layouts = [
  { name: 'a 960 x 720 window', viewport: { width: 960, height: 720 } },
  { name: 'a 640 x 480 window', viewport: { width: 640, height: 480 } },
  { name: 'a wide window, sharp at 1280', viewport: { width: 1920, height: 970 }, width: 1280 },
  { name: 'a phone upright', viewport: { width: 390, height: 844, deviceScaleFactor: 3 },
    width: 390 },
  { name: 'a phone on its side', viewport: { width: 844, height: 390, deviceScaleFactor: 3 },
    width: 520 },
];

test('the cube turns in real time, as large as fits at 4:3, named, with nothing over it', async () => {
  for (const layout of layouts) {
    const page = await browser.newPage();
    const requests = [], encodings = {};
    page.on('request', (request) => requests.push(path.basename(new URL(request.url()).pathname)));
    page.on('response', (response) => {
      encodings[path.basename(new URL(response.url()).pathname)] =
        response.headers()['content-encoding'];
    });
    await page.setViewport(layout.viewport);
    await page.goto(`${server.url}page/index.html`);
    await until(page, 'window.cube.pictures >= 2');
    const first = await canvasHash(page);
    await sleep(200);
    assert.ok(first.startsWith('320x200:'), first.slice(0, 20));
    assert.notStrictEqual(await canvasHash(page), first, 'the canvas stood still for 200 ms');
    const picture = await box(page, '#screen');
    assert.ok(Math.abs(picture.width * 3 / 4 - picture.height) <= 1, `${layout.name}: not 4:3`);
    const { width, height } = layout.viewport;
    if (layout.width) assert.strictEqual(Math.round(picture.width), layout.width, layout.name);
    // Else the lines above and below take what they need and the picture the rest of the height.
    else {
      const taken = (await box(page, '#about')).height + (await box(page, '#bar')).height;
      assert.ok(taken <= 80 && picture.height >= height - taken - 1 && picture.width <= width,
                `${layout.name}: ${picture.width} x ${picture.height}, ${taken} px for the lines`);
    }
    await assertUncovered(page, layout.name);
    // The first view says what it is, beside the picture.
    const about = await page.$eval('#about', (a) => ({ text: a.innerText, shown: a.checkVisibility() }));
    assert.ok(about.shown, `${layout.name}: the demo's name is not shown`);
    assert.match(about.text, /^cube: an old-style PC demo, a translucent cube spinning in VGA mode 13h\./);
    // A served page with no documents beside it offers none.
    assert.doesNotMatch(about.text, /Read me/);
    // Only what a served page needs goes over the network.
    assert.deepStrictEqual(requests.filter((r) => r.endsWith('.js') || r.endsWith('.wasm')).sort(),
                           ['cube.js', 'cube.wasm']);
    // make serve-web sends them compressed, as the README's size says.
    assert.deepStrictEqual([encodings['index.html'], encodings['cube.js'], encodings['cube.wasm']],
                           ['gzip', 'gzip', 'gzip']);
    // The line says the keys; a page at the top has them without a click.
    assert.match(await statusText(page), /^Esc ends the demo · Pause holds it/);
    assert.strictEqual(await state(page), 'running');
    await page.close();
  }
});

for (const c of [{ angles: '40,20,10', frames: 30 }, { angles: '0,0,0', frames: 257 }]) {
  test(`angles=${c.angles}&frames=${c.frames}: cube-capture's frames and screen`, async () => {
    const want = captured(['--angles', c.angles, '--frames', String(c.frames)]);
    const page = await open(`?angles=${c.angles}&frames=${c.frames}`);
    await until(page, 'window.cube.state === "ended"');
    const got = await page.evaluate(() => window.cube);
    assert.strictEqual(got.exitCode, 0);
    assert.strictEqual(got.hashes.length, c.frames);
    assert.deepStrictEqual(got.hashes, frameHashes(want.raw));
    assert.strictEqual(got.text, want.text);
    // The credits, drawn by the renderer: 720 x 400 at 4:3.
    assert.ok((await canvasHash(page)).startsWith('720x400:'));
    assert.strictEqual(await statusText(page), 'The demo has ended normally (exit code 0).');
    await page.close();
  });
}

test('a long run on the virtual clock leaves the page answering', async () => {
  const page = await open('?frames=300000');
  await until(page, 'window.cube.frames > 0');
  const [frames, running] = await page.evaluate(() => [window.cube.frames, window.cube.state]);
  await sleep(100);
  const later = await page.evaluate(() => window.cube.frames);
  // The page answered in the middle of the run, and the run went on after it.
  assert.strictEqual(running, 'running');
  assert.ok(frames < 300000 && later > frames, `${frames}, then ${later}`);
  await page.close();
});

test('behind another tab it goes on at a frame a second, and at full pace once in front', async () => {
  const page = await running();
  const front = await browser.newPage();
  await front.bringToFront();
  await until(page, 'document.visibilityState === "hidden"');
  // No animation frames come to a hidden page: a timer stands in, once a second.
  const count = () => page.evaluate(() => [window.cube.frames, performance.now()]);
  const [frames, start] = await count();
  await until(page, `window.cube.frames >= ${frames + 2}`, 10000);
  const [later, end] = await count();
  assert.ok((later - frames) / ((end - start) / 1000) < 3,
            `${later - frames} frames in ${Math.round(end - start)} ms while hidden`);
  await front.close();
  await page.bringToFront();
  await until(page, 'document.visibilityState === "visible"');
  // 70 frames a second again: at the hidden pace these would take half a minute.
  await until(page, `window.cube.frames >= ${later + 30}`);
  assert.strictEqual(await state(page), 'running');
  await page.close();
});

test('held with Pause, the canvas holds cube-capture\'s last frame, in its colours', async () => {
  const page = await running('?angles=40,20,10');
  await page.keyboard.press('Pause');
  await until(page, 'window.cube.held');
  const frames = await page.evaluate(() => window.cube.frames);
  const pixels = Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = new Uint8Array(canvas.getContext('2d').getImageData(0, 0, 320, 200).data.buffer);
    let text = '';
    for (let at = 0; at < data.length; at += 8192)
      text += String.fromCharCode(...data.subarray(at, at + 8192));
    return btoa(text);
  }), 'base64');
  const last = captured(['--angles', '40,20,10', '--frames', String(frames)]).raw.subarray(-64000);
  const palette = shownColours('40,20,10');
  let wrong = null;
  for (let i = 0; i < 64000 && !wrong; ++i) {
    const rgba = pixels.readUInt32LE(i * 4);
    if (rgba !== palette[last[i]])
      wrong = `pixel ${i % 320},${Math.floor(i / 320)}: ${rgba.toString(16)},` +
              ` not ${palette[last[i]].toString(16)}`;
  }
  assert.strictEqual(wrong, null, `frame ${frames}`);
  await page.close();
});

test('the demo takes its keys; the browser keeps its own, and Tab moves the focus', async () => {
  const page = await running();
  await recordKeys(page);
  // Keys of the PC that a browser would also act on (scrolling, quick find): the demo's.
  for (const combo of ['a', 'Shift+A', '/', "'", ' ', 'Enter', 'ArrowUp', 'PageDown', 'Backspace',
                       'Home'])
    assert.strictEqual(await press(page, combo), true, `${combo} was left to the browser`);
  // Reload, the address bar, find, back, the developer tools, help: the browser's.
  for (const combo of ['F5', 'Control+r', 'Control+l', 'Control+f', 'Alt+ArrowLeft', 'F12', 'F1'])
    assert.strictEqual(await press(page, combo), false, `${combo} was cancelled`);
  const focused = () => page.evaluate(() => document.activeElement.id || 'body');
  assert.strictEqual(await focused(), 'body');
  assert.strictEqual(await press(page, 'Tab'), false, 'Tab was cancelled');
  assert.strictEqual(await focused(), 'hold');
  await press(page, 'Tab');
  assert.strictEqual(await focused(), 'fullscreen');
  // Enter and Space press the button that has the focus, and it keeps it.
  await press(page, 'Enter');
  await until(page, 'document.fullscreenElement !== null', 5000);
  await press(page, ' ');
  await until(page, 'document.fullscreenElement === null', 5000);
  assert.strictEqual(await focused(), 'fullscreen');
  assert.strictEqual(await state(page), 'running');
  await page.close();
});

test('F11 and Alt+Enter toggle full screen, and the page takes them', async () => {
  const page = await running();
  await recordKeys(page);
  assert.strictEqual(await press(page, 'F11'), true);
  await until(page, 'document.fullscreenElement !== null', 5000);
  await until(page, 'document.getElementById("fullscreen").textContent === "Leave full screen"', 5000);
  await assertUncovered(page, 'full screen');
  assert.strictEqual(await press(page, 'Alt+Enter'), true);
  await until(page, 'document.fullscreenElement === null', 5000);
  assert.strictEqual(await state(page), 'running');
  await page.close();
});

test('Ctrl+Pause ends it with 255, said in words', async () => {
  const page = await running();
  await recordKeys(page);
  assert.strictEqual(await press(page, 'Control+Pause'), true);
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 255);
  assert.strictEqual(await statusText(page),
                     'The demo was stopped with Ctrl+Break (exit code 255).');
  await page.close();
});

test('Pause holds the picture with a quiet sign; a key or the button goes on', async () => {
  const page = await running();
  await page.keyboard.press('Pause');
  await until(page, 'window.cube.held');
  await sleep(300);
  const held = await canvasHash(page);
  const frames = await page.evaluate(() => window.cube.frames);
  assert.match(await statusText(page), /^Paused\. Any key goes on\.$/);
  assert.strictEqual(await page.$eval('#hold', (b) => b.textContent), 'Go on');
  // Tab, Shift+Tab and the keys the browser keeps leave the pause as it is.
  await recordKeys(page);
  for (const combo of ['Tab', 'Shift+Tab', 'Control+f', 'Control+c', 'F5', 'Alt+ArrowLeft'])
    assert.strictEqual(await press(page, combo), false, `${combo} was cancelled while paused`);
  await page.evaluate(() => document.activeElement.blur());  // off the button Tab reached
  await sleep(1000);
  assert.strictEqual(await canvasHash(page), held, 'the picture moved while paused');
  assert.strictEqual(await page.evaluate(() => window.cube.frames), frames,
                     'frames were presented while paused');
  assert.strictEqual(await page.evaluate(() => window.cube.held), true, 'the pause ended');
  assert.strictEqual(await press(page, 'Escape'), true);  // ends the pause and goes no further
  await until(page, `window.cube.frames > ${frames}`);
  assert.notStrictEqual(await canvasHash(page), held, 'the cube did not go on after a key');
  assert.match(await statusText(page), /^Esc ends the demo/);
  // The button does the same, for keyboards without Pause and for touch screens.
  await page.click('#hold');
  await until(page, 'window.cube.held');
  const again = await page.evaluate(() => window.cube.frames);
  await page.click('#hold');
  await until(page, `!window.cube.held && window.cube.frames > ${again}`);
  assert.strictEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY',
                     'a click left the focus on the button');
  await page.keyboard.press('Escape');
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 0);
  await page.close();
});

test('after the end the credits blink on, every key is the browser\'s, and the page offers a run again', async () => {
  const page = await running();
  await recordKeys(page);
  assert.strictEqual(await press(page, 'Escape'), true);
  await until(page, 'window.cube.state === "ended"');
  // The credits stay with the cursor blinking, as the program left them.
  const drawn = await page.evaluate(() => window.cube.pictures);
  await until(page, `window.cube.pictures >= ${drawn + 2}`);
  assert.deepStrictEqual(await shownButtons(page), ['fullscreen', 'again']);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'again');
  for (const combo of ['a', '/', 'Escape', 'F11', 'Pause', 'ArrowDown', 'Control+r'])
    assert.strictEqual(await press(page, combo), false, `${combo} was cancelled after the end`);
  assert.strictEqual(await page.evaluate(() => document.fullscreenElement), null);
  await press(page, 'Shift+Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'fullscreen');
  await page.focus('#again');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  await until(page, 'window.cube.pictures >= 2');
  assert.strictEqual(await state(page), 'running');
  await page.close();
});

test('too little memory: the report and exit code 203 on the page, in words', async () => {
  const page = await open('?memory=1000');
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 203);
  // The text screen was drawn, but never a picture of the cube.
  assert.deepStrictEqual(
    await page.evaluate(() => [window.cube.pictures > 0, window.cube.firstPicture]), [true, null]);
  assert.match(await statusText(page), new RegExp('^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}' +
    '\\. There was not enough memory for the demo’s picture \\(exit code 203\\)\\.$'));
  await page.close();
});

for (const how of ['keyboard', 'touch']) {
  // The driver emulates a touch screen in chromium only.
  const skip = how === 'touch' && !chromium && 'no touch screen to emulate here';
  test(`a phone upright, Escape by ${how}: the credits readable, no useless button`, { skip },
       async () => {
    const want = captured(['--frames', '1']);
    const touch = how === 'touch';
    const viewport = { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: touch,
                       isMobile: touch };
    const page = await open('', { viewport });
    await until(page, 'window.cube.pictures >= 3');
    const buttons = await shownButtons(page);
    assert.deepStrictEqual(buttons, ['hold', ...(touch ? ['escape'] : []), 'fullscreen']);
    if (touch) {
      assert.strictEqual(await statusText(page), 'Esc ends the demo · Pause holds it');
      await page.tap('#escape');
    } else {
      await page.click('#screen');
      await page.keyboard.press('Escape');
    }
    await until(page, 'window.cube.state === "ended"');
    const got = await page.evaluate(() => window.cube);
    assert.strictEqual(got.exitCode, 0);
    assert.strictEqual(got.text, want.text);
    assert.ok((await canvasHash(page)).startsWith('720x400:'));
    assert.deepStrictEqual(await shownButtons(page), ['fullscreen', 'again']);
    // The credits' 80 columns are too small to read at this width: they are written out below.
    const credits = await page.$eval('#transcript', (t) => ({
      text: t.innerText, shown: t.className !== 'unseen', wide: t.scrollWidth,
      size: parseFloat(getComputedStyle(t).fontSize),
    }));
    assert.ok(credits.shown, 'the credits are not written out');
    assert.ok(credits.size >= 12, `credits at ${credits.size} px`);
    assert.ok(credits.wide <= 390, `credits ${credits.wide} px wide`);
    assert.match(credits.text, /Copper Heron Is proudly presents a cube/);
    assert.match(credits.text, /Quillon\/code ■ Tinderbox\/artist/);
    const picture = await box(page, '#screen'), transcript = await box(page, '#transcript');
    const line = await box(page, '#bar');
    assert.ok(picture.bottom <= transcript.top && transcript.bottom <= line.top,
              'the credits overlap');
    await assertUncovered(page, 'the credits on a phone');
    await page.close();
  });
}

test('embedded: a hint to click where keys cannot reach it; full screen if allowed', async () => {
  for (const [embed, fullscreen] of [['embed', false], ['embed-fullscreen', true]]) {
    const page = await browser.newPage();
    await page.goto(`${server.url}${embed}.html`);
    const frame = await (await page.$('iframe')).contentFrame();
    await frame.waitForFunction('window.cube && window.cube.pictures >= 2', { timeout: 20000 });
    const line = () => frame.$eval('#status', (s) => s.textContent);
    assert.strictEqual(await line(), 'Click the picture to give it the keys.');
    assert.deepStrictEqual(await shownButtons(frame),
                           ['hold', ...(fullscreen ? ['fullscreen'] : [])]);
    await frame.click('#screen');
    // The focus comes to another site's frame after the click, in its own time: the line when
    // it has come.
    await frame.waitForFunction(
        () => document.hasFocus() &&
              /^Esc ends the demo/.test(document.getElementById('status').textContent),
        { timeout: 20000, polling: 20 }).catch(() => {});
    assert.match(await line(), /^Esc ends the demo · Pause holds it/);
    assert.strictEqual((await line()).includes('F11'), fullscreen);
    await recordKeys(frame);
    // Where the page cannot go full screen, F11 is the browser's own.
    assert.strictEqual(await press(page, 'F11', frame), fullscreen);
    if (fullscreen) await press(page, 'F11', frame);
    assert.strictEqual(await press(page, 'Escape', frame), true);
    await frame.waitForFunction('window.cube.state === "ended"', { timeout: 20000 });
    assert.strictEqual(await frame.evaluate(() => window.cube.exitCode), 0);
    await page.close();
  }
  // A page of its own without the focus (the address bar has it, say) needs no hint.
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { document.hasFocus = () => false; });
  await page.goto(`${server.url}page/index.html`);
  await until(page, 'window.cube.pictures >= 2');
  assert.match(await statusText(page), /^Esc ends the demo · Pause holds it/);
  await page.close();
});

test('a device that asks for less motion gets the cube held, and one control runs it', async () => {
  const still = await launch(puppeteer, found, { reducedMotion: true });
  try {
    const page = await open('', { on: still });
    await until(page, 'window.cube.held');
    await sleep(500);
    const frames = await page.evaluate(() => window.cube.frames);
    assert.strictEqual(frames, 1);
    assert.strictEqual(await statusText(page),
                       'Held still, as this device asks for less motion. Any key goes on.');
    assert.strictEqual(await page.$eval('#hold', (b) => b.textContent), 'Run the cube');
    // A keyboard visitor goes to the button with Tab, and nothing on the way sets it turning.
    await page.click('#screen');
    await recordKeys(page);
    assert.strictEqual(await press(page, 'Tab'), false);
    assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'hold');
    await press(page, 'Control+c');
    await sleep(500);
    assert.deepStrictEqual(await page.evaluate(() => [window.cube.held, window.cube.frames]),
                           [true, 1], 'the hold ended before the button was pressed');
    await press(page, 'Enter');
    await until(page, '!window.cube.held && window.cube.frames > 3');
    assert.strictEqual(await page.$eval('#hold', (b) => b.textContent), 'Pause');
    // The hooks' runs are not held.
    const hooked = await open('?frames=5', { on: still });
    await until(hooked, 'window.cube.state === "ended"');
    assert.strictEqual(await hooked.evaluate(() => window.cube.frames), 5);
  } finally {
    await still.close();
  }
});

test('axe-core finds nothing, running and ended, in a window and on a phone', async () => {
  const viewports = [{ width: 960, height: 720 }, { width: 390, height: 844, deviceScaleFactor: 3,
                                                    hasTouch: chromium, isMobile: chromium }];
  const axe = (page) => page.evaluate(async () =>
    (await window.axe.run()).violations.map((v) =>
      `${v.id} (${v.impact}): ${v.nodes.map((n) => n.html).join(', ')}`));
  for (const viewport of viewports) {
    const page = await open('', { viewport });
    await until(page, 'window.cube.pictures >= 2');
    await page.addScriptTag({ path: axePath });
    assert.deepStrictEqual(await axe(page), [], `${viewport.width} x ${viewport.height}, running`);
    await page.click('#screen');
    await page.keyboard.press('Escape');
    await until(page, 'window.cube.state === "ended"');
    assert.deepStrictEqual(await axe(page), [], `${viewport.width} x ${viewport.height}, ended`);
    await page.close();
  }
});

test('opened from the file system it runs as served', async () => {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.join(site, 'page', 'index.html')).href);
  await until(page, 'window.cube.pictures >= 2 || window.cube.state === "failed"');
  assert.strictEqual(await page.evaluate(() => window.cube.error), null);
  await page.click('#screen');
  await page.keyboard.press('Escape');
  await until(page, 'window.cube.state === "ended"');
  assert.strictEqual(await page.evaluate(() => window.cube.exitCode), 0);
  await page.close();
});

// What went wrong stands where the picture would be, large, with no button that cannot act.
async function assertTroubleSeen(page, what) {
  const seen = await page.evaluate(() => {
    const notice = document.getElementById('notice');
    const r = notice.getBoundingClientRect(), about = document.getElementById('about');
    return { shown: notice.checkVisibility(), size: parseFloat(getComputedStyle(notice).fontSize),
             left: r.left, right: r.right, top: r.top, bottom: r.bottom,
             below: about.getBoundingClientRect().bottom,
             picture: document.getElementById('screen').checkVisibility(),
             status: document.getElementById('status').textContent };
  });
  assert.ok(seen.shown, `${what}: nothing is shown`);
  assert.ok(seen.size >= 16, `${what}: at ${seen.size} px`);
  const width = await page.evaluate(() => innerWidth);
  assert.ok(seen.left <= width / 4 && seen.right >= width * 3 / 4 && seen.top >= seen.below - 1,
            `${what}: not where the picture would be`);
  assert.strictEqual(seen.picture, false, `${what}: an empty picture is shown`);
  return seen;
}

test('a stalled download says so and offers to try again, and goes on waiting', async () => {
  const page = await browser.newPage();
  await page.setRequestInterception(true);
  let wasm = null;
  page.on('request', (request) => {
    if (request.url().endsWith('/cube.wasm')) wasm = request;
    else request.continue();
  });
  await page.goto(`${server.url}page/index.html`);
  await until(page, 'document.getElementById("status").textContent !== ""');
  assert.strictEqual(await statusText(page), 'Loading the demo…');
  assert.deepStrictEqual(await shownButtons(page), [], 'buttons that cannot act while loading');
  await until(page, 'document.getElementById("notice").checkVisibility()');
  assert.ok(wasm, 'cube.wasm was not asked for');
  assert.match(await page.$eval('#trouble', (t) => t.textContent),
               /^The demo is still loading: the network is slow, or the download has stalled\. The page goes on waiting; Try again starts the download anew\.$/);
  assert.deepStrictEqual(await shownButtons(page), ['retry']);
  assert.strictEqual(await state(page), 'loading');
  await wasm.continue();
  await until(page, 'window.cube.pictures >= 1');
  assert.deepStrictEqual(await shownButtons(page), ['hold', 'fullscreen']);
  assert.strictEqual(await page.$eval('#notice', (n) => n.checkVisibility()), false);
  await page.close();
});

test('a page that cannot run says why and what to do, where the picture would be', async () => {
  const fromFiles = /Put back the page’s files, all four from one build \(make web builds them\), and try again\.$/;
  const served = /Try again in a while; if it stays so, the site holds a broken copy of the demo\.$/;
  const address = /\. Mend the address, or leave that value out\.$/;
  // [folder, address, words, viewport, before]: served, then opened from a file.
  const cases = [
    ['nowasm', '', [/^The demo could not be loaded: cube\.wasm is missing \(404 File not found\)\./, served]],
    ['noglue', '', [/^The demo could not be loaded: cube\.js is missing\./, served]],
    ['badwasm', '', [/^The demo could not be loaded: cube\.wasm is damaged, or needs a newer browser\./, served]],
    ['badglue', '', [/^The demo could not be loaded: cube\.js is damaged\./, served]],
    ['emptywasm', '', [/^The demo could not be loaded: cube\.wasm and cube\.js are not of one build \(one of them is another build’s, or damaged\)\./, served]],
    ['otherwasm', '', [/^The demo could not be loaded: cube\.wasm and cube\.js are not of one build/, served]],
    ['page', '?frames=0', [/cannot do: frames takes a whole number from 1 to 100000000/, address]],
    ['page', '?frames=100000001', [/cannot do: frames takes a whole number from 1 to 100000000\./, address]],
    ['page', '?memory=268435456', [/cannot do: memory takes a number of bytes from 0 to 268435455\./, address]],
    ['page', '?frames=3&frames=4', [/^The address asks for something the demo cannot do: frames is given twice\./, address]],
    ['page', '?angles=1,2', [/cannot do: angles takes X,Y,Z, each a whole number from 0 to 254\./, address]],
    ['page', '', [/^This browser cannot run WebAssembly, which the demo needs: open the page in a current browser\.$/],
     null, () => { delete window.WebAssembly; }],
    ['nowasm', '', [/^The demo could not be loaded: cube\.wasm is missing/], { width: 320, height: 240 }],
    ['file:cutscript', '', [/^The demo could not be loaded: cube-wasm\.js is damaged or cut short\./, fromFiles]],
    ['file:emptywasm', '', [/^The demo could not be loaded: cube-wasm\.js and cube\.js are not of one build/, fromFiles]],
    ['file:nowasm', '', [/^The demo could not be loaded: cube-wasm\.js is missing\./, fromFiles]],
  ];
  for (const [where, query, words, viewport, before] of cases) {
    const what = `${where}${query}`;
    const page = await browser.newPage();
    if (viewport) await page.setViewport(viewport);
    if (before) await page.evaluateOnNewDocument(before);
    const folder = where.replace(/^file:/, '');
    await page.goto(where.startsWith('file:')
      ? pathToFileURL(path.join(site, folder, 'index.html')).href + query
      : `${server.url}${folder}/index.html${query}`);
    await until(page, 'window.cube.state === "failed"').catch(async (error) => {
      throw new Error(`${what}: ${await statusText(page)}: ${error.message}`);
    });
    const seen = await assertTroubleSeen(page, what);
    const told = await page.$eval('#trouble', (t) => t.textContent);
    for (const pattern of words) assert.match(told, pattern, what);
    assert.strictEqual(await page.evaluate(() => window.cube.error), told);
    assert.strictEqual(seen.status, '', `${what}: the line below says it again`);
    // A file that did not come may come next time; a wrong address or browser stays so.
    assert.deepStrictEqual(await shownButtons(page), words[1] === address || before ? [] : ['retry'],
                           what);
    await page.close();
  }
});

test('without JavaScript the page says so where the picture would be', async () => {
  // Firefox's driver cannot turn scripts off for a page: a browser of its own without them.
  const bare = chromium ? browser : await launch(puppeteer, found, { scripts: false });
  const page = await bare.newPage();
  if (chromium) await page.setJavaScriptEnabled(false);
  for (const viewport of [{ width: 960, height: 720 }, { width: 320, height: 240 }]) {
    await page.setViewport(viewport);
    await page.goto(`${server.url}page/index.html`);
    const seen = await page.$eval('#notice', (n) => {
      const r = n.getBoundingClientRect();
      return { text: n.innerText.trim(), size: parseFloat(getComputedStyle(n).fontSize),
               middle: (r.top + r.bottom) / 2, centre: (r.left + r.right) / 2 };
    });
    assert.match(seen.text, /^This demo needs JavaScript, which is turned off here/);
    assert.ok(seen.size >= 16, `${seen.size} px`);
    assert.ok(Math.abs(seen.centre - viewport.width / 2) < 2 &&
              Math.abs(seen.middle - viewport.height / 2) < viewport.height / 8,
              `${viewport.width} x ${viewport.height}: not in the middle`);
  }
  await page.close();
  if (bare !== browser) await bare.close();
});

test('credits too small to read are written out: a small frame, a phone on its side', async () => {
  const want = captured(['--frames', '1']);
  const places = [
    { name: 'a 320 x 240 frame', embed: 'embed-small' },
    { name: 'a phone on its side', viewport: { width: 844, height: 390, deviceScaleFactor: 3 } },
  ];
  for (const place of places) {
    const page = await browser.newPage();
    let target = page;
    if (place.embed) {
      await page.goto(`${server.url}${place.embed}.html`);
      target = await (await page.$('iframe')).contentFrame();
    } else {
      await page.setViewport(place.viewport);
      await page.goto(`${server.url}page/index.html`);
    }
    await target.waitForFunction('window.cube && window.cube.pictures >= 3', { timeout: 20000 });
    await assertUncovered(target, `${place.name}, running`);
    await target.click('#screen');
    await page.keyboard.press('Escape');
    await target.waitForFunction('window.cube.state === "ended"', { timeout: 20000 });
    assert.strictEqual(await target.evaluate(() => window.cube.text), want.text);
    const credits = await target.$eval('#transcript', (t) => {
      const r = t.getBoundingClientRect(), style = getComputedStyle(t);
      const shownRows = [...t.children].map((row) => row.getBoundingClientRect().width);
      return { text: t.innerText, shown: t.className !== 'unseen' && t.checkVisibility(),
               size: parseFloat(style.fontSize), scroll: style.overflowY,
               tall: t.scrollHeight > t.clientHeight + 1, wide: t.scrollWidth > t.clientWidth + 1,
               left: r.left, right: r.right, top: r.top, bottom: r.bottom, rows: shownRows.length,
               width: innerWidth, height: innerHeight };
    });
    assert.ok(credits.shown, `${place.name}: the credits are not written out`);
    assert.ok(credits.size >= 12, `${place.name}: credits at ${credits.size} px`);
    assert.ok(!credits.wide, `${place.name}: the credits are wider than their room`);
    assert.ok(!credits.tall || credits.scroll === 'auto', `${place.name}: some credits cannot be reached`);
    assert.ok(credits.left >= 0 && credits.right <= credits.width && credits.top >= 0 &&
              credits.bottom <= credits.height, `${place.name}: the credits lie outside the window`);
    const apart = (a, b) => a.right <= b.left + 0.5 || b.right <= a.left + 0.5 ||
                            a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;
    for (const lines of ['#bar', '#about'])
      assert.ok(apart(credits, await box(target, lines)), `${place.name}: the credits cover ${lines}`);
    assert.match(credits.text, /Copper Heron Is proudly presents a cube/);
    assert.match(credits.text, /Quillon\/code ■ Tinderbox\/artist/);
    await page.close();
  }
});

test('the documents are offered where the page lies among them', async () => {
  const urls = [`${server.url}checkout/docs/web/index.html`,
                pathToFileURL(path.join(site, 'checkout', 'docs', 'web', 'index.html')).href];
  for (const url of urls) {
    const page = await browser.newPage();
    await page.goto(url);
    await until(page, 'window.cube.pictures >= 2');
    await until(page, 'document.getElementById("docs").checkVisibility()', 5000);
    const link = await page.$eval('#docs', (a) => [a.textContent, a.href]);
    assert.deepStrictEqual(link, ['Read me', new URL('../../README.md', url).href]);
    await assertUncovered(page, url);
    await page.close();
  }
});
