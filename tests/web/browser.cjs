// Debian's chromium driven through puppeteer-core, with the page served as `make serve-web`
// serves it. Shared by the browser tests and the measurements.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');

// The browser's own binary (the `chromium` on the PATH is a wrapper script), or null.
function findChromium() {
  if (process.env.CUBE_CHROMIUM) return process.env.CUBE_CHROMIUM;
  for (const candidate of ['/usr/lib/chromium/chromium'])
    if (fs.existsSync(candidate)) return candidate;
  return null;
}

function loadPuppeteer() {
  try {
    return require('puppeteer-core');
  } catch (error) {
    return null;
  }
}

// Serves folder on a free port of 127.0.0.1; resolves to { url, stop }.
function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn(path.join(root, 'scripts', 'serve-web'), [folder, '0'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    const timer = setTimeout(() => { server.kill(); reject(new Error('the server did not start')); }, 10000);
    server.stdout.once('data', (data) => {
      clearTimeout(timer);
      resolve({ url: data.toString().trim(), stop: () => server.kill() });
    });
    server.once('exit', (code) => { clearTimeout(timer); reject(new Error('the server ended: ' + code)); });
  });
}

async function launch(puppeteer, executablePath, extraArgs = []) {
  const args = ['--window-size=960,720', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root: no sandbox
  return puppeteer.launch({
    executablePath, headless: true, args, defaultViewport: { width: 960, height: 720 },
    protocolTimeout: 60000,
  });
}

// Waits until the page's result object satisfies the condition (a string of JavaScript).
async function until(page, condition, timeout = 20000) {
  await page.waitForFunction(condition, { timeout, polling: 20 });
}

module.exports = { findChromium, loadPuppeteer, serve, launch, until, root };
