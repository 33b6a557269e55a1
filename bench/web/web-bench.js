#!/usr/bin/env node
// The browser build against the desktop build, in one run on this machine:
//   - frame time: headless chromium on SwiftShader against the desktop game on SDL's software
//     renderer (offscreen), the same screens at 1280x720 (the main menu, "Counties at War");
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

// Seconds the desktop game takes for `frames` frames of a screen, start and exit included.
function nativeSeconds(args, frames) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-bench-'));
  const start = process.hrtime.bigint();
  execFileSync(game, [...args, '--size', '1280x720', '--frames', String(frames)],
    {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', MARCHLANDS_DATA_DIR: data}});
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(data, {recursive: true, force: true});
  return seconds;
}

// Milliseconds of one frame's work: the difference of a long and a short run, per frame.
function nativeFrameMs(args) {
  const long = [], short = [];
  for (let i = 0; i < runs; ++i) {
    short.push(nativeSeconds(args, 20));
    long.push(nativeSeconds(args, 320));
  }
  return (median(long) - median(short)) * 1000 / 300;
}

async function webFrameMs(browser, url) {
  const results = [];
  for (let i = 0; i < Math.max(1, Math.ceil(runs / 2)); ++i) {
    const ctx = await browser.createIncognitoBrowserContext();
    const {page} = await h.openGame(ctx, url, {width: 1280, height: 720});
    await pause(6000);  // 240 frames are kept
    results.push((await h.probe(page)).frameMs);
    await ctx.close();
  }
  return median(results);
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

    for (const [name, args, query] of [['main menu', [], ''], ['Counties at War', ['--level', '2:5'], '?level=2:5']]) {
      const web = await webFrameMs(browser, url + query);
      const native = nativeFrameMs(args);
      console.log(`frame time, ${name} at 1280x720: browser ${web.toFixed(2)} ms, desktop ${native.toFixed(2)} ms: ` +
        `${(web / native).toFixed(2)}x (goal within 2x)`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
