// Debian's chromium driven through puppeteer-core, with the page served as `make serve-web`
// serves it. Shared by the browser tests and the measurements.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');

// Debian's browsers by their own binaries (the `chromium` on the PATH is a wrapper script).
const browsers = {
  chromium: { browser: 'chrome', executablePath: '/usr/lib/chromium/chromium', package: 'chromium' },
  firefox: { browser: 'firefox', executablePath: '/usr/lib/firefox-esr/firefox-esr', package: 'firefox-esr' },
};

// The browser of that name, or null when it is not installed.
function findBrowser(name) {
  const found = browsers[name];
  return found && fs.existsSync(found.executablePath) ? { name, ...found } : null;
}
const findChromium = () => findBrowser('chromium')?.executablePath ?? null;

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

// executablePath, or a browser from findBrowser; reducedMotion: as a system that asks for less;
// scripts: false turns JavaScript off (Firefox's pref: its driver cannot do it for a page).
async function launch(puppeteer, which, { reducedMotion = false, scripts = true } = {}) {
  const found = typeof which === 'string' ? { browser: 'chrome', executablePath: which } : which;
  const args = [];
  if (found.browser === 'chrome') {
    args.push('--window-size=960,720');
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root: no sandbox
    if (reducedMotion) args.push('--force-prefers-reduced-motion');
  }
  return puppeteer.launch({
    browser: found.browser, executablePath: found.executablePath, headless: true, args,
    extraPrefsFirefox: { ...(reducedMotion ? { 'ui.prefersReducedMotion': 1 } : {}),
                         ...(scripts ? {} : { 'javascript.enabled': false }) },
    defaultViewport: { width: 960, height: 720 }, protocolTimeout: 60000,
  });
}

// Waits until the page's result object satisfies the condition (a string of JavaScript).
async function until(page, condition, timeout = 20000) {
  await page.waitForFunction(condition, { timeout, polling: 20 });
}

module.exports = { findBrowser, findChromium, loadPuppeteer, serve, launch, until, root };
