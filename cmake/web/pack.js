#!/usr/bin/env node
// Makes the folder the map server serves (`--web-root DIR`) from a browser build: the game's
// files under content-hashed names (cached for good by browsers), the page that names them, the
// files fetched later (the big layouts when the game first reads them, fonts when a text needs
// them), and a gzip and a brotli sibling of every file.
//   node pack.js <build folder> <page> <out folder> <lazy.json> [late file=path in the game ...]
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');

const [buildDir, page, outDir, lazyList, ...late] = process.argv.slice(2);
if (!lazyList) {
  console.error('usage: pack.js <build folder> <page> <out folder> <lazy.json> [file=path ...]');
  process.exit(2);
}

function hashedName(file, name) {
  const hash = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 12);
  const ext = path.extname(name);
  return name.slice(0, name.length - ext.length) + '.' + hash + ext;
}

function compress(file) {
  const bytes = fs.readFileSync(file);
  fs.writeFileSync(file + '.gz', zlib.gzipSync(bytes, {level: 9}));
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 9,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }));
}

fs.rmSync(outDir, {recursive: true, force: true});
fs.mkdirSync(outDir, {recursive: true});
const files = {};
for (const name of ['marchlands.js', 'marchlands.wasm', 'marchlands.data']) {
  const from = path.join(buildDir, name);
  const to = hashedName(from, name);
  fs.copyFileSync(from, path.join(outDir, to));
  files[name] = to;
}
function copyInto(folder, from) {
  const to = folder + '/' + hashedName(from, path.basename(from));
  fs.mkdirSync(path.join(outDir, folder), {recursive: true});
  fs.copyFileSync(from, path.join(outDir, to));
  return to;
}
const lateFiles = {};
for (const entry of late) {
  const [from, inGame] = entry.split('=');
  lateFiles[inGame] = copyInto('fonts', from);
}
const lazyFiles = {};
for (const [inGame, {file, size}] of Object.entries(JSON.parse(fs.readFileSync(lazyList, 'utf8'))))
  lazyFiles[inGame] = {url: copyInto('lazy', file), size};
// The game's own files start downloading with the page, before its script asks for them (the
// wasm and the data are fetched without credentials, as these preloads are).
const preloads = [`<link rel="preload" href="${files['marchlands.js']}" as="script">`,
  `<link rel="preload" href="${files['marchlands.wasm']}" as="fetch" crossorigin>`,
  `<link rel="preload" href="${files['marchlands.data']}" as="fetch" crossorigin>`].join('\n');
let html = fs.readFileSync(page, 'utf8');
html = html.replace('<!--PRELOADS-->', preloads).replace('/*FILES*/{}', JSON.stringify(files)).replace('/*LATE*/{}', JSON.stringify(lateFiles))
  .replace('/*LAZY*/{}', JSON.stringify(lazyFiles));
fs.writeFileSync(path.join(outDir, 'index.html'), html);

const sizes = {};
for (const name of [...Object.values(files), ...Object.values(lateFiles),
  ...Object.values(lazyFiles).map((f) => f.url), 'index.html']) {
  const file = path.join(outDir, name);
  compress(file);
  sizes[name] = {
    bytes: fs.statSync(file).size,
    gzip: fs.statSync(file + '.gz').size,
    brotli: fs.statSync(file + '.br').size,
  };
}
fs.writeFileSync(path.join(outDir, 'sizes.json'), JSON.stringify(sizes, null, 2) + '\n');
const first = ['index.html', ...Object.values(files)].reduce((n, f) => n + sizes[f].brotli, 0);
const all = Object.values(sizes).reduce((n, s) => n + s.brotli, 0);
console.log(`web root: ${outDir} (first menu frame ${(first / 1048576).toFixed(1)} MB, ` +
  `everything ${(all / 1048576).toFixed(1)} MB, brotli)`);
