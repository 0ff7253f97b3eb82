// The page's wasm build under node, on the virtual clock, against cube-capture: the same frames
// byte for byte, the same text screen, the same ends. CUBE_WEB_DIR and CUBE_CAPTURE name them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { captured, shownColours } = require('./capture.cjs');
const { runWasm } = require('./run_wasm.cjs');

const webDir = process.env.CUBE_WEB_DIR;

// Start angles at the ends of their range and in between; frame counts across a whole period.
const cases = [
  { angles: '0,0,0', frames: 257 },
  { angles: '254,254,254', frames: 3 },
  { angles: '40,20,10', frames: 70 },
  { angles: '7,130,201', frames: 1 },
];

for (const c of cases) {
  test(`angles ${c.angles}, ${c.frames} frames: the bytes and the text of cube-capture`, async () => {
    const want = captured(['--angles', c.angles, '--frames', String(c.frames)]);
    const got = await runWasm(webDir, ['--angles', c.angles, '--frames', String(c.frames)]);
    assert.strictEqual(got.code, 0);
    assert.strictEqual(want.code, 0);
    assert.strictEqual(got.frames.length, c.frames);
    assert.ok(Buffer.concat(got.frames).equals(want.raw), 'the frames differ from cube-capture --raw');
    assert.strictEqual(got.text, want.text);
    assert.strictEqual(got.output, '');
  });
}

test('too little memory: error 203 with its report, no frame, the same screen', async () => {
  const want = captured(['--memory', '63999']);
  const got = await runWasm(webDir, ['--memory', '63999', '--frames', '5']);
  assert.strictEqual(want.code, 203);
  assert.strictEqual(got.code, 203);
  assert.match(got.output, /^Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/);
  assert.strictEqual(got.frames.length, 0);
  // The report goes to standard output, not to the screen, so the screens agree.
  assert.strictEqual(got.text, want.text);
});

test('exactly enough memory runs the demo', async () => {
  const got = await runWasm(webDir, ['--memory', '64000', '--frames', '2']);
  assert.strictEqual(got.code, 0);
  assert.strictEqual(got.frames.length, 2);
});

test('bad hooks are refused in cube-capture\'s words, and nothing runs', async () => {
  const angles = 'angles takes X,Y,Z, each a whole number from 0 to 254';
  const frames = 'frames takes a whole number from 1 to 100000000';
  const memory = 'memory takes a number of bytes from 0 to 268435455';
  for (const [args, words] of [
    [['--angles', '1,2'], angles], [['--angles', '1,2,255'], angles],
    [['--angles', '1,2,3,4'], angles], [['--frames', '0'], frames], [['--frames', 'x'], frames],
    [['--frames', '100000001'], frames], [['--memory', '-1'], memory],
    [['--memory', '268435456'], memory], [['--speed', '2'], 'unknown option --speed'],
    [['--frames'], '--frames needs a value'],
    [['--frames', '3', '--angles', '1,2,3', '--frames', '4'], 'frames is given twice'],
  ]) {
    const got = await runWasm(webDir, args);
    assert.strictEqual(got.refused, words, args.join(' '));
    assert.strictEqual(got.frames.length, 0);
  }
  // The ends of each range are taken (no memory ends the run at once, with 203).
  for (const args of [['--frames', '100000000', '--memory', '0'],
                      ['--memory', '268435455', '--frames', '1', '--angles', '254,0,254']])
    assert.strictEqual((await runWasm(webDir, args)).refused, undefined, args.join(' '));
});

test('on the real clock, each picture drawn leaves the canvas equal to the newest frame, after a hidden spell too', async () => {
  const createCube = require(path.resolve(webDir, 'cube.js'));
  const canvas = new Uint8Array(320 * 200 * 4);
  let newest = null, draws = 0, partial = 0, hidden = 0, mismatch = null, stop = false;
  const palette = shownColours('10,20,30');  // the demo sets its DAC once, before its frames
  await new Promise((resolve, reject) => {
    createCube({
      wasmBinary: fs.readFileSync(path.join(webDir, 'cube.wasm')),
      arguments: ['--angles', '10,20,30'],
      cubeFrame(pointer) { newest = Buffer.from(this.HEAPU8.subarray(pointer, pointer + 64000)); },
      cubeDraw(pointer, width, height, x, y, w, h) {
        if (width !== 320 || stop) return false;
        // A hidden page draws nothing for a while; the picture after must bring the canvas up.
        if (draws >= 10 && hidden < 4) return ++hidden, false;
        for (let row = y; row < y + h; ++row) {
          const at = (row * 320 + x) * 4;
          canvas.set(this.HEAPU8.subarray(pointer + at, pointer + at + w * 4), at);
        }
        if (w * h < 64000) ++partial;
        const view = new DataView(canvas.buffer);
        for (let i = 0; i < 64000 && !mismatch; ++i) {
          const rgba = view.getUint32(i * 4, true);
          if (palette[newest[i]] !== rgba)
            mismatch = `picture ${draws}, pixel ${i}: ${rgba.toString(16)}, not ${palette[newest[i]].toString(16)}`;
        }
        ++draws;
        return true;
      },
      cubeWait(milliseconds, wake) {
        if (draws >= 60 || mismatch) { stop = true; resolve(); return; }
        setTimeout(wake, 16);
      },
      onAbort: reject,
    }).catch(reject);
  });
  assert.strictEqual(mismatch, null);
  assert.ok(partial > 30, `only ${partial} of ${draws} pictures were drawn in part`);
});
