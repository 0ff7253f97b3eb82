// Writes cube.wasm as a script, cube-wasm.js, for a page opened from the file system: browsers
// that refuse to fetch from file:// still run a script from there. A served page never loads it.
//   node wasm_as_script.cjs cube.wasm cube-wasm.js
'use strict';
const fs = require('fs');
const [from, to] = process.argv.slice(2);
const base64 = fs.readFileSync(from).toString('base64');
fs.writeFileSync(to, '// cube.wasm for a page opened from a file (made by the build).\n' +
                     `window.cubeWasm = '${base64}';\n`);
