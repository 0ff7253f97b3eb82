// Writes into cube.js the fingerprint of the cube.wasm it was linked with, so that the page can
// tell a wasm of another build (or a damaged one) before it runs it; index.html computes the
// same of what it loaded. Run again, it replaces the line it wrote.
//   node glue_fingerprint.cjs cube.wasm cube.js
'use strict';
const fs = require('fs');
const [wasm, glue] = process.argv.slice(2);
const bytes = fs.readFileSync(wasm);
let hash = 0x811c9dc5;  // FNV-1a
for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193);
const fingerprint = bytes.length + ':' + (hash >>> 0).toString(16).padStart(8, '0');
const mark = '// the cube.wasm this was built with\n';
const text = fs.readFileSync(glue, 'utf8');
const at = text.indexOf(mark);
fs.writeFileSync(glue, (at < 0 ? text : text.slice(0, at)) + mark +
                       `createCube.wasmFingerprint = '${fingerprint}';\n`);
