// Quick look at template files: writes an SVG per template (tiles tinted by a few colours,
// outlines, pivots, links). Usage: node preview.js OUTDIR file.json [...]
import { readFileSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { readTemplate } from './lib/check.js';
import { bbox } from './lib/geometry.js';

const [outDir, ...files] = process.argv.slice(2);
const tints = ['#e8d9b0', '#c9dfb4', '#b9d3e6', '#f0c6b4', '#d9c4e6', '#f2e49b'];
for (const file of files) {
  const t = readTemplate(JSON.parse(readFileSync(file, 'utf8')));
  const b = bbox(t.tiles.flatMap((x) => x.world));
  const pad = 0.3;
  const scale = 1600 / (b[2] - b[0] + 2 * pad);
  const tx = (x) => ((x - b[0] + pad) * scale).toFixed(1);
  const ty = (y) => ((b[3] + pad - y) * scale).toFixed(1);
  const w = 1600;
  const h = Math.round((b[3] - b[1] + 2 * pad) * scale);
  const parts = [`<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="100%" height="100%" fill="#5b7fa3"/>`];
  const index = new Map(t.tiles.map((x, i) => [x.name, i]));
  const iconW = 0.9 * t.map.iconScale / 1.05;
  const iconH = 0.6 * t.map.iconScale / 1.05;
  t.tiles.forEach((tile, i) => {
    const d = tile.world.map((r) => 'M' + r.map(([x, y]) => `${tx(x)},${ty(y)}`).join('L') + 'Z').join('');
    parts.push(`<path d="${d}" fill="${tints[i % tints.length]}" stroke="#222" stroke-width="${Math.max(0.5, 0.03 * scale / 3)}"/>`);
  });
  t.tiles.forEach((tile) => {
    const [x, y] = tile.pivot;
    parts.push(`<rect x="${tx(x - iconW / 2)}" y="${ty(y + iconH / 2)}" width="${(iconW * scale).toFixed(1)}" height="${(iconH * scale).toFixed(1)}" fill="none" stroke="#a33" stroke-width="0.6"/>`);
    parts.push(`<circle cx="${tx(x)}" cy="${ty(y)}" r="2" fill="#a00"/>`);
  });
  for (const l of t.links) {
    const [a, c] = l.map((n) => t.tiles[index.get(n)].pivot);
    parts.push(`<line x1="${tx(a[0])}" y1="${ty(a[1])}" x2="${tx(c[0])}" y2="${ty(c[1])}" stroke="#d0f" stroke-width="1.5" stroke-dasharray="4 3"/>`);
  }
  parts.push('</svg>');
  writeFileSync(join(outDir, basename(file, '.json') + '.svg'), parts.join('\n'));
}
