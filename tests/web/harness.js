// Shared pieces of the browser tests: Debian's chromium (never a downloaded one) started headless
// on SwiftShader through puppeteer-core, the web root served on loopback, and the page's probe
// of the running game (src/app/WebProbe.cpp).
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require('./static-server.js');

const kChromium = process.env.MARCHLANDS_CHROMIUM || '/usr/bin/chromium';
const buildDir = process.env.MARCHLANDS_WEB_BUILD || path.join(__dirname, '../../build/web');
const webRoot = path.join(buildDir, 'root');
const shots = path.join(buildDir, 'browser-test');
fs.mkdirSync(shots, {recursive: true});

async function launch() {
  const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=user-gesture-required', '--ignore-certificate-errors', '--disable-dev-shm-usage'];
  // Chromium's sandbox cannot start as root (CI runs as root); elsewhere it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: kChromium, headless: 'new', args, protocolTimeout: 120000});
}

// Opens the game in a new tab and waits for its first frame; collects the console's errors.
async function openGame(browser, url, viewport, options = {}) {
  const page = await browser.newPage();
  const errors = consoleErrors(page);
  await page.setViewport(viewport);
  await page.goto(url, {waitUntil: 'load'});
  await waitForFrame(page, options.timeout);
  return {page, errors};
}

// The page's console errors and uncaught exceptions, as they come.
function consoleErrors(page) {
  const errors = [];
  // A failed resource is named by its address, which the console line leaves out.
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const at = m.location() && m.location().url;
    errors.push(/^Failed to load resource/.test(m.text()) && at ? `${m.text()} ${at}` : m.text());
  });
  page.on('pageerror', (e) => errors.push(e.message));
  return errors;
}

async function waitForFrame(page, timeout = 90000) {
  await page.waitForFunction('window.Module && Module.marchlands && Module.marchlands.firstFrameAt',
    {timeout});
}

// The game's state and, for each name, the CSS pixel position of that tile or label (or null).
async function probe(page, names = []) {
  return page.evaluate((names) => {
    const text = Module.ccall('marchlands_probe', 'string', ['string'], [JSON.stringify(names)]);
    const state = JSON.parse(text);
    const canvas = document.getElementById('canvas');
    const sx = canvas.clientWidth / state.screen[0], sy = canvas.clientHeight / state.screen[1];
    for (const n of Object.keys(state.found)) {
      const p = state.found[n];
      if (p) state.found[n] = {x: p[0] * sx, y: (state.screen[1] - p[1]) * sy};
    }
    return state;
  }, names);
}

async function until(page, check, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const state = await check();
    if (state) return state;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Finds a label or tile on screen, waiting for it to appear.
async function where(page, name, timeout = 30000) {
  return until(page, async () => (await probe(page, [name])).found[name], name, timeout);
}

async function tap(page, at) {
  await page.touchscreen.tap(at.x, at.y);
}

async function click(page, at) {
  await page.mouse.click(at.x, at.y);
}

// One finger from `from` to `to` in steps, through the DevTools protocol's touch events.
async function touchDrag(page, from, to, steps = 12) {
  const cdp = await page.target().createCDPSession();
  const point = (p) => [{x: Math.round(p.x), y: Math.round(p.y), id: 1}];
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(from)});
  for (let i = 1; i <= steps; ++i) {
    const p = {x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps};
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: point(p)});
    await new Promise((r) => setTimeout(r, 30));
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}

async function shot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({path: file});
  return file;
}

module.exports = {launch, openGame, consoleErrors, waitForFrame, probe, until, where, tap, click, touchDrag, shot,
  serve, webRoot, buildDir, shots};

// The pixels of a PNG file (8 bits a channel, grey, RGB or RGBA, not interlaced) as RGBA.
function readPng(file) {
  const zlib = require('zlib');
  const bytes = fs.readFileSync(file);
  let width = 0, height = 0, type = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8 || body[12] !== 0) throw new Error(file + ': not an 8-bit, non-interlaced PNG');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = {0: 1, 2: 3, 4: 2, 6: 4}[type];
  if (!channels) throw new Error(file + ': unsupported colour type ' + type);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i], c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      const s = x * channels, d = (y * width + x) * 4;
      if (channels <= 2) {
        out[d] = out[d + 1] = out[d + 2] = line[s];
        out[d + 3] = channels === 2 ? line[s + 1] : 255;
      } else {
        out[d] = line[s]; out[d + 1] = line[s + 1]; out[d + 2] = line[s + 2];
        out[d + 3] = channels === 4 ? line[s + 3] : 255;
      }
    }
    previous = line;
  }
  return {width, height, pixels: out};
}

// The share of pixels inside the rectangles whose colour differs by more than `tolerance` in a
// channel between two pictures of the same size.
function differingShare(a, b, rects, tolerance) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let differ = 0, total = 0;
  for (const r of rects) {
    for (let y = r.y; y < r.y + r.h; ++y) {
      for (let x = r.x; x < r.x + r.w; ++x) {
        const i = (y * a.width + x) * 4;
        ++total;
        if (Math.max(Math.abs(a.pixels[i] - b.pixels[i]), Math.abs(a.pixels[i + 1] - b.pixels[i + 1]),
          Math.abs(a.pixels[i + 2] - b.pixels[i + 2])) > tolerance) ++differ;
      }
    }
  }
  return differ / total;
}

module.exports.readPng = readPng;
module.exports.differingShare = differingShare;
