// The page that ships (docs/web: the README's link, `make install` and the .deb copy it) is the
// page that today's sources build: made from the same sources as this build's (docs/web-build.txt,
// which `make docs` writes, against scripts/web-sources of this build) and, where this build's
// emscripten is the one that made it, byte for byte this build's. CUBE_BUILD names the build.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const build = process.env.CUBE_BUILD;
const shipped = path.join(root, 'docs', 'web'), fresh = path.join(build, 'web');
const again = 'run make docs and commit docs/web and docs/web-build.txt';
const read = (folder, file) => fs.readFileSync(path.join(folder, file));
const record = (text) => Object.fromEntries(text.trim().split('\n').map((line) => {
  const [key, ...rest] = line.split(' ');
  return [key, rest.join(' ')];
}));
const recorded = path.join(root, 'docs', 'web-build.txt');
assert.ok(fs.existsSync(recorded), `no docs/web-build.txt: ${again}`);
const made = record(fs.readFileSync(recorded, 'utf8'));
const here = record(execFileSync(path.join(root, 'scripts', 'web-sources'), [build], { encoding: 'utf8' }));

test('docs/web was made from the sources this build made its page from', () => {
  assert.strictEqual(made.sources, here.sources, `docs/web is of other sources: ${again}`);
  assert.ok(read(shipped, 'index.html').equals(read(fresh, 'index.html')),
            `docs/web/index.html is not frontend/web/index.html: ${again}`);
});

test('docs/web is byte for byte this build\'s page where the same emscripten made both', (t) => {
  // Its files go together whatever made them: cube-wasm.js carries its cube.wasm, and cube.js
  // names it.
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'cube-published-'));
  try {
    const script = path.join(scratch, 'cube-wasm.js');
    execFileSync(process.execPath, [path.join(root, 'frontend', 'web', 'wasm_as_script.cjs'),
                                    path.join(shipped, 'cube.wasm'), script]);
    assert.ok(fs.readFileSync(script).equals(read(shipped, 'cube-wasm.js')),
              'docs/web/cube-wasm.js does not carry docs/web/cube.wasm');
    const glue = path.join(scratch, 'cube.js');
    fs.copyFileSync(path.join(shipped, 'cube.js'), glue);
    execFileSync(process.execPath, [path.join(root, 'frontend', 'web', 'glue_fingerprint.cjs'),
                                    path.join(shipped, 'cube.wasm'), glue]);
    assert.ok(fs.readFileSync(glue).equals(read(shipped, 'cube.js')),
              'docs/web/cube.js does not name docs/web/cube.wasm');
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  if (made.emscripten !== here.emscripten) {
    // Another emscripten makes other bytes of the same sources: said, and the sources checked.
    t.diagnostic(`emscripten ${here.emscripten} here, docs/web was made with ` +
                 `${made.emscripten}: its cube.js and cube.wasm checked by their sources alone`);
    console.log(`NOTE: ${t.name}: emscripten ${here.emscripten} here, docs/web made with ` +
                `${made.emscripten}; compared by sources, not byte for byte`);
    return;
  }
  for (const file of ['cube.wasm', 'cube.js', 'cube-wasm.js'])
    assert.ok(read(shipped, file).equals(read(fresh, file)),
              `docs/web/${file} is not this build's: ${again}`);
});
