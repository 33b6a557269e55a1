#!/usr/bin/env node
// Makes the resources folder the page preloads: a copy of Resources/ in which each big layout
// that the first menu does not draw keeps only its opening (the catalogue reads layouts' names
// from it). The whole file is fetched when the game first reads past the opening; lazy.json
// names those files with their sizes for the packer (pack.js) and the page.
//   node stage.js <Resources> <out folder> <folder prefix> <over bytes> [kept file ...]
'use strict';
const fs = require('fs');
const path = require('path');

const kOpening = 16384;  // more than any catalogue reads of a file's start
const [from, outDir, lazyPrefix, overText, ...kept] = process.argv.slice(2);
if (!overText) {
  console.error('usage: stage.js <Resources> <out folder> <folder prefix> <over bytes> [kept file ...]');
  process.exit(2);
}
const over = Number(overText);

fs.rmSync(outDir, {recursive: true, force: true});
const lazy = {};
function copy(dir) {
  for (const entry of fs.readdirSync(path.join(from, dir), {withFileTypes: true})) {
    const name = path.posix.join(dir, entry.name);
    const source = path.join(from, name), target = path.join(outDir, 'Resources', name);
    if (entry.isDirectory()) {
      fs.mkdirSync(target, {recursive: true});
      copy(name);
      continue;
    }
    if (!entry.isFile()) continue;
    const size = fs.statSync(source).size;
    if (name.startsWith(lazyPrefix) && size > over && !kept.includes(name)) {
      const opening = Buffer.alloc(kOpening);
      const fd = fs.openSync(source, 'r');
      fs.readSync(fd, opening, 0, kOpening, 0);
      fs.closeSync(fd);
      fs.writeFileSync(target, opening);
      lazy['/Resources/' + name] = {file: source, size};
    } else {
      fs.copyFileSync(source, target);
    }
  }
}
fs.mkdirSync(path.join(outDir, 'Resources'), {recursive: true});
copy('');
fs.writeFileSync(path.join(outDir, 'lazy.json'), JSON.stringify(lazy, null, 2) + '\n');
