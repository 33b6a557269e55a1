#!/usr/bin/env node
// Replays across builds: the desktop build records a won match, the browser build (under Node)
// records its own and plays the desktop's, then the desktop build plays the browser's
// (tests/web/ReplayAcrossBuildsTest.cpp). Exits 77 (skipped) without the desktop build.
//   node tests/web/replay-parity.js <desktop test binary> <web test binary .js>
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [desktop, web] = process.argv.slice(2);
if (!web) {
  console.error('usage: replay-parity.js <desktop test binary> <web test binary .js>');
  process.exit(2);
}
if (!fs.existsSync(desktop)) {
  console.log(`no desktop test binary at ${desktop}: skipped`);
  process.exit(77);
}
const exchange = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-replays-'));
const env = {...process.env, MARCHLANDS_REPLAY_EXCHANGE: exchange, SDL_VIDEODRIVER: 'offscreen',
  SDL_AUDIODRIVER: 'dummy'};
const filter = '--gtest_filter=ReplayAcrossBuilds.*';
let failed = false;
for (const [what, command, args] of [
  ['the desktop build records', desktop, [filter]],
  ['the browser build records and plays the desktop\'s replay', process.execPath, [web, filter]],
  ['the desktop build plays the browser\'s replay', desktop, [filter]],
]) {
  console.log(`--- ${what}`);
  let out = '';
  try {
    out = execFileSync(command, args, {env, stdio: ['ignore', 'pipe', 'inherit']}).toString();
  } catch (e) {
    out = e.stdout ? e.stdout.toString() : '';
    failed = true;
  }
  process.stdout.write(out.split('\n').filter((l) => !/^var Module=/.test(l)).join('\n'));
  // A program that ends early without a word must not pass: the test's own line says it did.
  if (!/PASSED .*1 test\./.test(out) || /SKIPPED/.test(out)) failed = true;
  if (failed) {
    console.log(`FAILED: ${what}`);
    break;
  }
}
fs.rmSync(exchange, {recursive: true, force: true});
process.exit(failed ? 1 : 0);
