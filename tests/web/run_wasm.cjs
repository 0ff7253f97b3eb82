// Runs the page's wasm build under node on the virtual clock, as a test would, and returns what
// the page would have been told: the presented frames, the final text screen, output, exit code.
'use strict';
const fs = require('fs');
const path = require('path');

function runWasm(webDir, args) {
  const createCube = require(path.resolve(webDir, 'cube.js'));
  const frames = [];
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the wasm build did not end within 60 s')), 60000);
    createCube({
      wasmBinary: fs.readFileSync(path.join(webDir, 'cube.wasm')),
      arguments: args,
      print: () => {},
      printErr: (text) => process.stderr.write(text + '\n'),
      cubeFrame(pointer) {
        frames.push(Buffer.from(this.HEAPU8.subarray(pointer, pointer + 64000)));
      },
      cubeOutput(text) { output += text; },
      cubeRefused(why) { clearTimeout(timer); resolve({ refused: why, frames, output }); },
      cubeEnded(code, text) { clearTimeout(timer); resolve({ code, text, frames, output }); },
      onAbort(what) { clearTimeout(timer); reject(new Error('aborted: ' + what)); },
    }).catch(reject);
  });
}

module.exports = { runWasm };
