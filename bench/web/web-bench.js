#!/usr/bin/env node
// The browser build against the desktop build, in one run on this machine:
//   - frame time: headless chromium on SwiftShader against the desktop game on SDL's software
//     renderer (offscreen), the same screens at 1280x720 (the main menu, "Counties at War", and
//     the heavy battle of the render benchmark, bench/data/CountiesAtWarSpread.json, played
//     undrawn at 8x to where some 1,100 units are in flight);
//   - bytes a player downloads before the first menu frame, and everything (brotli, sizes.json);
//   - time from opening the page (loopback) to the first menu frame, against the desktop game's
//     cold start to its first frame.
// Ratios are printed with the goals beside them; nothing is asserted.
//   node bench/web/web-bench.js [runs]   (after scripts/build default and scripts/build web)
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../tests/web/harness.js');

const runs = Number(process.argv[2] || 5);
const nativeBuild = process.env.MARCHLANDS_NATIVE_BUILD || path.join(__dirname, '../../build/default');
const game = path.join(nativeBuild, 'marchlands');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The heavy battle is one more AI battle, after the shipped ones: a copy of Resources/ with it
// for the desktop game, and the same file written into the page's resources before it starts.
const kHeavy = {file: path.join(__dirname, '../data/CountiesAtWarSpread.json'), name: 'B99 Heavy Battle.json',
  fastForward: 2330, seed: 7};
const battles = path.join(__dirname, '../../Resources/Maps/AIBattles');
kHeavy.level = `2:${fs.readdirSync(battles).filter((f) => !f.startsWith('.')).length}`;
function heavyResources() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-bench-resources-'));
  fs.cpSync(path.join(__dirname, '../../Resources'), dir, {recursive: true});
  fs.copyFileSync(kHeavy.file, path.join(dir, 'Maps/AIBattles', kHeavy.name));
  return dir;
}

// Seconds the desktop game takes for `frames` frames of a screen, start and exit included.
function nativeSeconds(args, frames, env = {}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-bench-'));
  const start = process.hrtime.bigint();
  execFileSync(game, [...args, '--size', '1280x720', '--frames', String(frames)],
    {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', MARCHLANDS_DATA_DIR: data, ...env},
      stdio: ['ignore', 'ignore', 'ignore']});
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(data, {recursive: true, force: true});
  return seconds;
}

// Milliseconds of one frame's work: the difference of a long and a short run, per frame.
function nativeFrameMs(args, env) {
  const long = [], short = [];
  for (let i = 0; i < runs; ++i) {
    short.push(nativeSeconds(args, 20, env));
    long.push(nativeSeconds(args, 320, env));
  }
  return (median(long) - median(short)) * 1000 / 300;
}

// The median engine tick of the page's last 240 frames, and the units in flight then.
async function webFrameMs(browser, url, extraFile) {
  const results = [];
  let units = 0;
  for (let i = 0; i < Math.max(1, Math.ceil(runs / 2)); ++i) {
    const ctx = await browser.createIncognitoBrowserContext();
    const page = await ctx.newPage();
    if (extraFile) await addFileBeforeStart(page, extraFile);
    await page.setViewport({width: 1280, height: 720});
    await page.goto(url, {waitUntil: 'load'});
    await h.waitForFrame(page, 300000);
    await pause(6000);  // 240 frames are kept
    const state = await h.probe(page);
    results.push(state.frameMs);
    units = state.units;
    await ctx.close();
  }
  return {ms: median(results), units};
}

// Writes {path, text} into the page's file system once its resources are in, before the game runs.
async function addFileBeforeStart(page, file) {
  await page.evaluateOnNewDocument((file) => {
    Object.defineProperty(window, 'Module', {configurable: true, set(m) {
      const ready = m.onRuntimeInitialized;
      m.onRuntimeInitialized = () => {
        window.FS.writeFile(file.path, file.text);
        if (ready) ready();
      };
      Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
    }});
  }, file);
}

async function main() {
  const sizes = JSON.parse(fs.readFileSync(path.join(h.webRoot, 'sizes.json'), 'utf8'));
  const first = ['index.html', ...Object.keys(sizes).filter((n) => /^marchlands\./.test(n))]
    .reduce((n, f) => n + sizes[f].brotli, 0);
  const all = Object.values(sizes).reduce((n, s) => n + s.brotli, 0);
  const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
  console.log(`download before the first menu frame: ${mb(first)} (goal at most 8 MB)`);
  console.log(`download of everything, all languages: ${mb(all)} (goal at most 40 MB)`);

  const server = await h.serve(h.webRoot);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await h.launch();
  try {
    const starts = [];
    for (let i = 0; i < runs; ++i) {
      const ctx = await browser.createIncognitoBrowserContext();
      const {page} = await h.openGame(ctx, url, {width: 1280, height: 720});
      starts.push(await page.evaluate('Module.marchlands.firstFrameAt'));
      await ctx.close();
    }
    const webStart = median(starts);
    const nativeStarts = [];
    for (let i = 0; i < runs; ++i) nativeStarts.push(nativeSeconds([], 1) * 1000);
    const nativeStart = median(nativeStarts);
    console.log(`first menu frame: page ${webStart.toFixed(0)} ms, desktop cold start ${nativeStart.toFixed(0)} ms ` +
      `(the whole run of one frame): ${(webStart / nativeStart).toFixed(2)}x (goal within 3x)`);

    const resources = heavyResources();
    const heavyArgs = ['--level', kHeavy.level, '--seed', String(kHeavy.seed), '--fast-forward', String(kHeavy.fastForward)];
    const screens = [
      {name: 'main menu', args: [], query: ''},
      {name: 'Counties at War', args: ['--level', '2:5'], query: '?level=2:5'},
      {name: 'heavy battle', args: heavyArgs, env: {MARCHLANDS_RESOURCES: resources},
        query: `?level=${kHeavy.level}&fastforward=${kHeavy.fastForward}`,
        file: {path: '/Resources/Maps/AIBattles/' + kHeavy.name, text: fs.readFileSync(kHeavy.file, 'utf8')}},
    ];
    for (const screen of screens) {
      const web = await webFrameMs(browser, url + screen.query, screen.file);
      const native = nativeFrameMs(screen.args, screen.env);
      const units = screen.file ? ` (${web.units} units in flight in the page)` : '';
      console.log(`frame time, ${screen.name} at 1280x720: browser ${web.ms.toFixed(2)} ms, desktop ` +
        `${native.toFixed(2)} ms: ${(web.ms / native).toFixed(2)}x (goal within 2x)${units}`);
    }
    fs.rmSync(resources, {recursive: true, force: true});
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
