// Turns a template definition (templates.js) into the tiles of one map: project, scale to world
// units, simplify the shared borders, move detached parts, link islands, place pivots.
import { presimplify } from 'topojson-simplify';
import polylabel from 'polylabel';
import polygonClipping from 'polygon-clipping';
import { arcIndex, ringCoords } from './sources.js';
import {
  bbox,
  closeBoxPairs,
  pointInRing,
  pointSegmentDistance,
  ringIsSimple,
  segmentsIntersect,
  scaleRings,
  segmentsOf,
  shapesDistance,
  shapesOverlap,
  signedArea,
} from './geometry.js';
import { ENLARGEMENT, TOUCH_EPS, overlappingPairs, touchingPairs, zoomToFit } from './check.js';

const GRID = 1e4; // coordinates are kept on a 0.0001 world-unit grid
const snap = (v) => Math.round(v * GRID) / GRID;

function median(values) {
  const s = values.slice().sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
}

function quantile(values, q) {
  const s = values.slice().sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
}

function polygonArea(rings) {
  let a = Math.abs(signedArea(rings[0]));
  for (let k = 1; k < rings.length; k++) a -= Math.abs(signedArea(rings[k]));
  return a;
}

// Visual centre of a polygon (with holes): the point farthest from its outline.
function visualCentre(rings) {
  const b = bbox([rings[0]]);
  const precision = Math.max(b[2] - b[0], b[3] - b[1]) / 200;
  const p = polylabel(rings.map((r) => [...r, r[0]]), precision);
  return [p[0], p[1]];
}

// Keeps the points of each arc whose weight reaches the arc's tolerance; an arc that closes on
// itself keeps at least a triangle.
function selectPoints(weighted, tolerance) {
  const kept = weighted.filter((p) => p[2] >= tolerance);
  const closed = weighted.length > 2 && weighted[0][0] === weighted[weighted.length - 1][0] && weighted[0][1] === weighted[weighted.length - 1][1];
  if (closed && kept.length < 4) {
    const inner = weighted.slice(1, -1).map((p, k) => ({ p, k })).sort((a, b) => b.p[2] - a.p[2]).slice(0, 2).sort((a, b) => a.k - b.k);
    return [weighted[0], ...inner.map((e) => e.p), weighted[weighted.length - 1]].map((p) => [p[0], p[1]]);
  }
  return kept.map((p) => [p[0], p[1]]);
}

// Arcs involved in a crossing with another arc or with themselves.
function crossingArcs(arcs, used, arcGroup, where = null) {
  const segs = [];
  for (const i of used) {
    if (arcs[i].length < 2) continue;
    const arc = arcs[i];
    for (let k = 0; k + 1 < arc.length; k++) {
      const a = arc[k];
      const b = arc[k + 1];
      if (a[0] === b[0] && a[1] === b[1]) continue;
      segs.push({ i, k, a, b, x0: Math.min(a[0], b[0]), x1: Math.max(a[0], b[0]), y0: Math.min(a[1], b[1]), y1: Math.max(a[1], b[1]) });
    }
  }
  segs.sort((s, t) => s.x0 - t.x0);
  const bad = new Set();
  const same = (p, q) => p[0] === q[0] && p[1] === q[1];
  for (let p = 0; p < segs.length; p++) {
    const s = segs[p];
    for (let q = p + 1; q < segs.length; q++) {
      const t = segs[q];
      if (t.x0 > s.x1) break;
      if (t.y0 > s.y1 || t.y1 < s.y0) continue;
      if (s.i === t.i && Math.abs(s.k - t.k) <= 1) continue;
      if (arcGroup.get(s.i) !== arcGroup.get(t.i)) continue;
      const shared = same(s.a, t.a) || same(s.a, t.b) || same(s.b, t.a) || same(s.b, t.b);
      if (shared) {
        // Meeting at a common vertex is fine unless the segments also run along each other.
        const o = (a, b, c) => (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        if (o(s.a, s.b, t.a) !== 0 || o(s.a, s.b, t.b) !== 0) continue;
        const p = same(s.a, t.a) || same(s.a, t.b) ? s.a : s.b;
        const u = same(p, s.a) ? s.b : s.a;
        const v = same(p, t.a) ? t.b : t.a;
        if ((u[0] - p[0]) * (v[0] - p[0]) + (u[1] - p[1]) * (v[1] - p[1]) < 0) continue;
      }
      if (segmentsIntersect(s.a, s.b, t.a, t.b)) {
        bad.add(s.i);
        bad.add(t.i);
        if (where) where.push([s.i, s.k], [t.i, t.k]);
      }
    }
  }
  return bad;
}

// Arcs much shorter than anything on screen (quantisation leftovers between two junctions) are
// collapsed onto their first point everywhere that point occurs, so no spike stays behind.
function collapseShortArcs(arcs, used, minLength) {
  const key = (p) => `${p[0]},${p[1]}`;
  const parent = new Map();
  const find = (k) => {
    while (parent.has(k) && parent.get(k) !== k) k = parent.get(k);
    return k;
  };
  const point = new Map();
  for (const i of used) {
    const arc = arcs[i];
    let len = 0;
    for (let k = 1; k < arc.length; k++) len += Math.hypot(arc[k][0] - arc[k - 1][0], arc[k][1] - arc[k - 1][1]);
    const a = key(arc[0]);
    const b = key(arc[arc.length - 1]);
    point.set(a, arc[0]);
    point.set(b, arc[arc.length - 1]);
    if (len < minLength && a !== b) {
      const ra = find(a);
      const rb = find(b);
      if (ra !== rb) parent.set(rb, ra);
    }
  }
  if (!parent.size) return;
  for (const i of used) {
    const arc = arcs[i];
    const short = arc.length > 1 && parent.size;
    for (const k of [0, arc.length - 1]) {
      const r = find(key(arc[k]));
      if (r !== key(arc[k])) arc[k] = point.get(r).slice();
    }
    // An arc collapsed to one point keeps just its ends.
    if (short && arc[0][0] === arc[arc.length - 1][0] && arc[0][1] === arc[arc.length - 1][1]) {
      let len = 0;
      for (let k = 1; k < arc.length; k++) len += Math.hypot(arc[k][0] - arc[k - 1][0], arc[k][1] - arc[k - 1][1]);
      if (len < minLength * 2) arcs[i] = [arc[0], arc[0].slice()];
    }
  }
}

// Cuts a polygon with holes into simple pieces by vertical cuts through its holes.
function splitHoles(rings, avoid) {
  if (rings.length === 1) return [rings[0]];
  const hole = rings[1];
  const hb = bbox([hole]);
  let x = (hb[0] + hb[2]) / 2;
  if (avoid && Math.abs(avoid[0] - x) < (hb[2] - hb[0]) / 10) x = hb[0] + (hb[2] - hb[0]) * 0.4;
  const b = bbox([rings[0]]);
  const left = [[[b[0] - 1, b[1] - 1], [x, b[1] - 1], [x, b[3] + 1], [b[0] - 1, b[3] + 1], [b[0] - 1, b[1] - 1]]];
  const right = [[[x, b[1] - 1], [b[2] + 1, b[1] - 1], [b[2] + 1, b[3] + 1], [x, b[3] + 1], [x, b[1] - 1]]];
  const closed = [rings.map((r) => [...r, r[0]])];
  const out = [];
  for (const half of [left, right]) {
    for (const poly of polygonClipping.intersection(closed, half)) {
      out.push(...splitHoles(poly.map((r) => r.slice(0, -1)), avoid));
    }
  }
  return out;
}

function cleanRing(ring) {
  const out = [];
  for (const [x0, y0] of ring) {
    const p = [snap(x0), snap(y0)];
    const last = out[out.length - 1];
    if (last && last[0] === p[0] && last[1] === p[1]) continue;
    out.push(p);
  }
  while (out.length > 1 && out[0][0] === out[out.length - 1][0] && out[0][1] === out[out.length - 1][1]) out.pop();
  // Spikes (a vertex where the outline turns straight back) are removed.
  for (let changed = true; changed && out.length > 3; ) {
    changed = false;
    for (let k = 0; k < out.length && out.length > 3; k++) {
      const a = out[(k + out.length - 1) % out.length];
      const b = out[k];
      const c = out[(k + 1) % out.length];
      const cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
      const dot = (b[0] - a[0]) * (c[0] - b[0]) + (b[1] - a[1]) * (c[1] - b[1]);
      const same = a[0] === c[0] && a[1] === c[1];
      if (same || (cross === 0 && dot <= 0)) {
        out.splice(k, 1);
        if (same) out.splice(k % out.length, 1);
        changed = true;
        k--;
      }
    }
  }
  if (signedArea(out) < 0) out.reverse();
  return out;
}

// A ring that runs through one point twice (two lobes pinched together, or a loop turned back
// into itself) is cut there into separate rings; loops that wind the other way enclose no land
// of this region and are dropped.
function splitPinches(ring) {
  const seen = new Map();
  for (let k = 0; k < ring.length; k++) {
    const key = `${ring[k][0]},${ring[k][1]}`;
    if (seen.has(key)) {
      const a = seen.get(key);
      const loop = ring.slice(a, k);
      const rest = [...ring.slice(0, a), ...ring.slice(k)];
      return [...splitPinches(loop), ...splitPinches(rest)];
    }
    seen.set(key, k);
  }
  return ring.length >= 3 && signedArea(ring) > 0 ? [ring] : [];
}

// A ring that still crosses itself (the source has a few, at the world map's scale) is
// replaced by the outlines of the area it encloses.
function untangle(ring) {
  if (ring.length < 4 || ringIsSimple(ring)) return [ring];
  return polygonClipping.union([[...ring, ring[0]]]).map((poly) => cleanRing(poly[0].slice(0, -1)));
}

// The game's number plate: 90 x 60 canvas units at 1/100 of a world unit, times the map's icon
// scale, centred where the tile's "Label" (or else its pivot) is; GAP is kept from other tiles'
// land (the game draws tiles a little enlarged).
const PLATE = [0.9, 0.6];
const GAP = 0.04;

function ringsArea(multi) {
  return multi.reduce((a, poly) => a + polygonArea(poly.map((r) => r.slice(0, -1))), 0);
}

// A moved group's tile (the Hawaii inset) can sit against another tile so that its number plate,
// at the pivot, covers the other tile's land. Such a tile gets a label point: the place nearest
// the pivot, among those whose plate covers the most of the tile's own land, where the plate
// covers no other tile. Null when the pivot is fine or no such place exists.
function labelPoint(tile, tiles, iconScale) {
  const w = PLATE[0] * iconScale;
  const h = PLATE[1] * iconScale;
  const plate = ([x, y], m = 0) => {
    const [a, c] = [w / 2 + m, h / 2 + m];
    return [[[x - a, y - c], [x + a, y - c], [x + a, y + c], [x - a, y + c], [x - a, y - c]]];
  };
  const own = tile.world.map((r) => [[...r, r[0]]]);
  const b = bbox(tile.world);
  const others = tiles
    .filter((t) => t !== tile && t.group !== tile.group)
    .map((t) => ({ t, b: bbox(t.world), rings: t.world.map((r) => [[...r, r[0]]]) }));
  const covers = (p) =>
    others.some((o) => {
      if (o.b[0] > p[0] + w || o.b[2] < p[0] - w || o.b[1] > p[1] + h || o.b[3] < p[1] - h) return false;
      return ringsArea(polygonClipping.intersection(plate(p, GAP), o.rings)) > 1e-6;
    });
  if (!covers(tile.pivot)) return null;
  const steps = 40;
  let best = null;
  for (let i = 0; i <= steps; i++) {
    for (let j = 0; j <= steps; j++) {
      const p = [b[0] - w / 2 + ((b[2] - b[0] + w) * i) / steps, b[1] - h / 2 + ((b[3] - b[1] + h) * j) / steps];
      const land = ringsArea(polygonClipping.intersection(plate(p), own));
      if (land <= 0) continue;
      const d = Math.hypot(p[0] - tile.pivot[0], p[1] - tile.pivot[1]);
      if (best && (land < best.land - 1e-4 || (land <= best.land + 1e-4 && d >= best.d))) continue;
      if (covers(p)) continue;
      best = { p, land, d };
    }
  }
  return best ? best.p : null;
}

function translateRings(rings, d) {
  return rings.map((r) => r.map(([x, y]) => [x + d[0], y + d[1]]));
}

// Moves a detached group of tiles (Alaska, Hawaii) in from far away along a direction until it
// meets the rest of the map, then a little further so that the two overlap.
function moveIntoContact(groupRings, otherRings, toward, dir, depth) {
  const g = bbox(groupRings);
  const gc = [(g[0] + g[2]) / 2, (g[1] + g[3]) / 2];
  const len = Math.hypot(dir[0], dir[1]);
  const u = [dir[0] / len, dir[1] / len];
  const reach = (g[2] - g[0] + g[3] - g[1]) * 2 + 10;
  const offsetAt = (lambda) => [toward[0] + u[0] * lambda - gc[0], toward[1] + u[1] * lambda - gc[1]];
  const segsOther = segmentsOf(otherRings);
  // Distances are only measured up to `limit`, against the outline segments near the group's
  // box: the mainland of a county map has far too many segments for an all-pairs distance.
  const limit = Math.max(0.5, (g[2] - g[0] + g[3] - g[1]) / 20);
  const dist = (lambda) => {
    const o = offsetAt(lambda);
    const box = [g[0] + o[0] - limit, g[1] + o[1] - limit, g[2] + o[0] + limit, g[3] + o[1] + limit];
    const near = segsOther.filter((t) => t.x1 >= box[0] && t.x0 <= box[2] && t.y1 >= box[1] && t.y0 <= box[3]);
    if (!near.length) return limit;
    return shapesDistance(translateRings(groupRings, o), null, limit, undefined, near);
  };
  let hi = reach;
  const step = 0.05;
  let lo = hi;
  while (lo > -reach && dist(lo) > 0) {
    hi = lo;
    lo -= Math.max(step, dist(lo) * 0.8);
  }
  for (let k = 0; k < 40; k++) {
    const mid = (lo + hi) / 2;
    if (dist(mid) > 0) hi = mid;
    else lo = mid;
  }
  return offsetAt(hi - depth);
}

function closestPoints(ringsA, ringsB) {
  let best = { d: Infinity };
  const segsA = segmentsOf(ringsA);
  const segsB = segmentsOf(ringsB);
  for (const s of segsA) {
    for (const t of segsB) {
      for (const [p, a, b, fromA] of [[s.a, t.a, t.b, true], [s.b, t.a, t.b, true], [t.a, s.a, s.b, false], [t.b, s.a, s.b, false]]) {
        const d = pointSegmentDistance(p, a, b);
        if (d < best.d) {
          const dx = b[0] - a[0];
          const dy = b[1] - a[1];
          const l2 = dx * dx + dy * dy;
          let tt = l2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2 : 0;
          tt = Math.max(0, Math.min(1, tt));
          const q = [a[0] + tt * dx, a[1] + tt * dy];
          best = fromA ? { d, pa: p, pb: q } : { d, pa: q, pb: p };
        }
      }
    }
  }
  return best;
}

// A causeway from an island to the coast of another tile: a thin strip joined to the island's
// piece, ending a little inside the other tile so the two are neighbours.
function bridgeRings(tile, pa, pb, width, depth) {
  const d = [pb[0] - pa[0], pb[1] - pa[1]];
  const len = Math.hypot(d[0], d[1]) || 1;
  const u = [d[0] / len, d[1] / len];
  const n = [-u[1] * width / 2, u[0] * width / 2];
  const start = [pa[0] - u[0] * width, pa[1] - u[1] * width];
  const end = [pb[0] + u[0] * depth, pb[1] + u[1] * depth];
  const strip = [[start[0] + n[0], start[1] + n[1]], [end[0] + n[0], end[1] + n[1]], [end[0] - n[0], end[1] - n[1]], [start[0] - n[0], start[1] - n[1]]];
  const pieceIndex = tile.world.findIndex((r) => pointInRing(start, r) || Math.min(...r.map((_, k) => pointSegmentDistance(pa, r[k], r[(k + 1) % r.length]))) < 1e-9);
  if (pieceIndex < 0) return null;
  const merged = polygonClipping.union([[...tile.world[pieceIndex], tile.world[pieceIndex][0]]], [[...strip, strip[0]]]);
  if (merged.length !== 1 || merged[0].length !== 1) return null;
  const ring = cleanRing(merged[0][0]);
  if (!ringIsSimple(ring)) return null;
  const world = tile.world.slice();
  world[pieceIndex] = ring;
  return world;
}

// The enlargement at start-up grows a tile about its origin, so a big tile's far end moves
// most. Where two tiles that do not touch would meet once enlarged, their origins are moved
// towards the spot where they come closest (staying inside the tile), which shrinks the growth
// there. Where two tiles that touch would come apart (a short border seen at a slant from both
// origins), an origin is moved away from the border instead. The pivot, where the population
// display sits, does not move.
function settleOrigins(tiles, geoPairs, log) {
  const sameGroup = (i, j) => tiles[i].group === tiles[j].group;
  const touching = (i, j) => geoPairs.has([tiles[i].name, tiles[j].name].sort().join('|'));
  const allowed = (i, j) => !sameGroup(i, j) || touching(i, j);
  // Tiles whose enlarged shapes can meet: boxes grown by the enlargement's reach.
  const boxes = tiles.map((t) => {
    const b = bbox(t.world);
    const m = (ENLARGEMENT - 1) * Math.max(b[2] - b[0], b[3] - b[1]);
    return [b[0] - m, b[1] - m, b[2] + m, b[3] + m];
  });
  const near = tiles.map(() => []);
  for (const [i, j] of closeBoxPairs(boxes)) {
    near[i].push(j);
    near[j].push(i);
  }
  const shape = (t, origin = t.origin) => scaleRings(t.world, origin, ENLARGEMENT);
  const shapes = tiles.map((t) => shape(t));
  const meets = (a, b) => shapesOverlap(a, b);
  // Whether tile i with its origin at o meets exactly the tiles it should among those near it,
  // apart from pairs already wrong before (which later rounds deal with).
  const fine = (i, o, wrongBefore) => {
    const si = shape(tiles[i], o);
    for (const j of near[i]) {
      const key = i < j ? `${i},${j}` : `${j},${i}`;
      if (wrongBefore.has(key)) continue;
      if (meets(si, shapes[j]) !== (sameGroup(i, j) ? touching(i, j) : meets(shapes[i], shapes[j]))) return false;
    }
    return true;
  };
  const inside = (t, o) => t.world.some((r) => pointInRing(o, r));
  let moved = 0;
  for (let round = 0; round < 40; round++) {
    const overlaps = overlappingPairs(tiles);
    const bad = [...overlaps].map((k) => k.split(',').map(Number)).filter(([i, j]) => !allowed(i, j));
    const apart = [];
    for (let i = 0; i < tiles.length; i++) {
      for (const j of near[i]) if (i < j && sameGroup(i, j) && touching(i, j) && !overlaps.has(`${i},${j}`)) apart.push([i, j]);
    }
    if (!bad.length && !apart.length) break;
    const wrong = new Set([...bad, ...apart].map(([i, j]) => `${i},${j}`));
    for (const [i, j] of bad) {
      const { pa, pb } = closestPoints(tiles[i].world, tiles[j].world);
      for (const [t, x] of [[tiles[i], pa], [tiles[j], pb]]) {
        for (let alpha = 0.35; alpha > 0.01; alpha /= 2) {
          const o = [snap(t.origin[0] + alpha * (x[0] - t.origin[0])), snap(t.origin[1] + alpha * (x[1] - t.origin[1]))];
          if (inside(t, o)) {
            t.origin = o;
            moved++;
            break;
          }
        }
      }
      shapes[i] = shape(tiles[i]);
      shapes[j] = shape(tiles[j]);
    }
    for (const [i, j] of apart) {
      if (meets(shapes[i], shapes[j])) continue;
      const x = contactCentre(tiles[i].world, tiles[j].world);
      let done = false;
      for (const k of [i, j]) {
        const t = tiles[k];
        for (const alpha of [0.15, 0.3, 0.6, 1]) {
          const o = [snap(t.origin[0] + alpha * (t.origin[0] - x[0])), snap(t.origin[1] + alpha * (t.origin[1] - x[1]))];
          if (!inside(t, o)) continue;
          const other = shapes[k === i ? j : i];
          if (!meets(shape(t, o), other) || !fine(k, o, wrong)) continue;
          t.origin = o;
          shapes[k] = shape(t);
          moved++;
          done = true;
          break;
        }
        if (done) break;
      }
    }
  }
  if (moved) log(`  moved ${moved} origins`);
}

// Neighbours that still come apart once enlarged (a small country on the far end of a huge one,
// whose origin no place suits: North Korea and Russia, Timor-Leste and Indonesia) get a tab: a
// thin strip of the one tile from their common border to where the other's border lands after
// the enlargement, so the two meet again at start-up.
function joinSeparatedNeighbours(tiles, geoPairs, width, links, log) {
  const overlaps = overlappingPairs(tiles);
  const touching = (i, j) => geoPairs.has([tiles[i].name, tiles[j].name].sort().join('|'));
  const boxes = tiles.map((t) => bbox(t.world));
  for (const [i, j] of closeBoxPairs(boxes, TOUCH_EPS)) {
    if (tiles[i].group !== tiles[j].group || !touching(i, j) || overlaps.has(`${i},${j}`)) continue;
    const x = contactCentre(tiles[i].world, tiles[j].world);
    const byArea = [[i, j], [j, i]].sort((p, q) => tiles[p[0]].area - tiles[q[0]].area);
    let joined = false;
    for (const [k, other] of byArea) {
      const a = tiles[other];
      const b = tiles[k];
      // A point just inside the other tile next to the border, where its enlargement takes it...
      const inward = [0.25, 0.5, 1].map((f) => {
        const c = a.pivot;
        return [x[0] + (c[0] - x[0]) * f * width * 4 / Math.hypot(c[0] - x[0], c[1] - x[1]), x[1] + (c[1] - x[1]) * f * width * 4 / Math.hypot(c[0] - x[0], c[1] - x[1])];
      }).filter((p) => a.world.some((r) => pointInRing(p, r)));
      for (const p of inward) {
        const moved = [a.origin[0] + (p[0] - a.origin[0]) * ENLARGEMENT, a.origin[1] + (p[1] - a.origin[1]) * ENLARGEMENT];
        // ... and the point of this tile that its own enlargement takes there.
        const q = [b.origin[0] + (moved[0] - b.origin[0]) / ENLARGEMENT, b.origin[1] + (moved[1] - b.origin[1]) / ENLARGEMENT];
        const world = bridgeRings(b, x, q, width, width);
        if (!world) continue;
        const trial = { ...b, world };
        let ok = overlappingPairs([trial, a]).size > 0;
        for (let m = 0; ok && m < tiles.length; m++) {
          if (m === k || m === other) continue;
          const before = overlappingPairs([b, tiles[m]]).size > 0;
          if (overlappingPairs([trial, tiles[m]]).size > 0 !== before) ok = false;
          else if (!touching(k, m) && touchingPairs([trial, tiles[m]]).size) ok = false;
        }
        if (!ok) continue;
        tiles[k] = trial;
        links.push({ tiles: [b.name, a.name], kind: 'tab' });
        log(`  tab ${b.name} - ${a.name}`);
        joined = true;
        break;
      }
      if (joined) break;
    }
  }
}

// Middle of the stretch where two outlines meet (the vertices of one lying on the other).
function contactCentre(ringsA, ringsB) {
  const segsB = segmentsOf(ringsB);
  const pts = [];
  for (const r of ringsA) {
    for (const p of r) {
      if (segsB.some((t) => p[0] >= t.x0 - TOUCH_EPS && p[0] <= t.x1 + TOUCH_EPS && p[1] >= t.y0 - TOUCH_EPS && p[1] <= t.y1 + TOUCH_EPS && pointSegmentDistance(p, t.a, t.b) <= TOUCH_EPS)) pts.push(p);
    }
  }
  if (!pts.length) return closestPoints(ringsA, ringsB).pa;
  const c = pts.reduce((m, p) => [m[0] + p[0] / pts.length, m[1] + p[1] / pts.length], [0, 0]);
  // The vertex nearest that middle, so the point lies on the border even where it bends.
  return pts.reduce((m, p) => (Math.hypot(p[0] - c[0], p[1] - c[1]) < Math.hypot(m[0] - c[0], m[1] - c[1]) ? p : m));
}

export function buildTemplate(def, sources, log = () => {}) {
  const started = Date.now();
  const phase = (what) => {
    if (process.env.MAPGEN_TIMING) log(`  [${((Date.now() - started) / 1000).toFixed(1)} s] ${what}`);
  };
  const src = sources[def.source];
  const arcsLL = src.arcs;

  // Selection, names and groups.
  let feats = src.features.filter((f) => def.select(f)).map((f) => ({
    ...f,
    tileName: def.tileName ? def.tileName(f) : f.name,
    group: def.group ? def.group(f) : 'main',
  }));
  // Pieces that play as regions of their own (an exclave far from its country).
  for (const sep of def.separate || []) {
    const f = feats.find((x) => x.name === sep.tile);
    const centreOf = (poly) => {
      const ring = ringCoords(poly[0], arcsLL);
      return ring.reduce((c, p) => [c[0] + p[0] / ring.length, c[1] + p[1] / ring.length], [0, 0]);
    };
    const apart = f.polys.filter((poly) => sep.where(centreOf(poly)));
    f.polys = f.polys.filter((poly) => !apart.includes(poly));
    feats.push({ ...f, polys: apart, tileName: sep.name, name: sep.name });
  }
  // Slivers of the source data (rings without area) are no regions.
  for (const f of feats) {
    f.polys = f.polys
      .map((poly) => poly.filter((refs) => Math.abs(signedArea(ringCoords(refs, arcsLL))) > 1e-12))
      .filter((poly, k) => poly.length && poly[0] === f.polys[k][0]);
  }
  feats = feats.filter((f) => f.polys.length);
  if (def.keepPolygon) {
    for (const f of feats) {
      f.polys = f.polys.filter((poly) => {
        const ring = ringCoords(poly[0], arcsLL);
        const c = ring.reduce((s, p) => [s[0] + p[0] / ring.length, s[1] + p[1] / ring.length], [0, 0]);
        return (def.clips || []).some((clip) => clip.tile === f.name) || def.keepPolygon(c, f);
      });
    }
    feats = feats.filter((f) => f.polys.length);
  }

  // Longitude shifts for land that lies past the map's western cut (world maps): decided for
  // each polygon as a whole, so that no outline jumps across the map where it crosses the cut
  // meridian (Russia's far east, Alaska's islands, Fiji).
  const arcShift = new Map();
  if (def.cutLongitude !== undefined) {
    for (const f of feats) {
      for (const poly of f.polys) {
        const ring = ringCoords(poly[0], arcsLL);
        const lon = ring.reduce((a, p) => a + p[0], 0) / ring.length;
        // A ring running over 180 degrees (Russia) is continued point by point past the cut.
        const over180 = ring.some((p, k) => Math.abs(p[0] - ring[(k + 1) % ring.length][0]) > 180);
        const shift = over180 ? 'points' : lon < def.cutLongitude ? 360 : 0;
        for (const refs of poly) for (const r of refs) if (shift) arcShift.set(arcIndex(r), shift);
      }
    }
  }

  // Project every used arc with the projection of the group that uses it.
  const arcGroup = new Map();
  const arcUsers = new Map();
  feats.forEach((f, fi) => {
    for (const poly of f.polys) {
      for (const refs of poly) {
        for (const r of refs) {
          const i = arcIndex(r);
          if (arcGroup.has(i) && arcGroup.get(i) !== f.group) throw new Error(`${def.name}: arc ${i} used by two groups`);
          arcGroup.set(i, f.group);
          if (!arcUsers.has(i)) arcUsers.set(i, new Set());
          arcUsers.get(i).add(fi);
        }
      }
    }
  });
  const groupScale = (g) => (def.groups && def.groups[g] && def.groups[g].scale) || 1;
  const arcsKm = new Array(arcsLL.length);
  for (const [i, g] of arcGroup) {
    const project = def.projections[g] || def.projections.main;
    const k = groupScale(g);
    arcsKm[i] = arcsLL[i].map(([lon, lat]) => {
      // World maps: land past the western cut continues at the eastern edge.
      const mode = arcShift.get(i) || 0;
      const shift = mode === 'points' ? (lon < def.cutLongitude ? 360 : 0) : mode;
      const [x, y] = project([lon + shift, lat]);
      return [x * k, y * k];
    });
  }

  // Area (true, in square km) and a first visual centre per tile, to size the map.
  const polyKm = (poly) => poly.map((refs) => ringCoords(refs, arcsKm));
  feats.forEach((f) => {
    const k = groupScale(f.group);
    let best = null;
    f.areaKm = 0;
    for (const poly of f.polys) {
      const rings = polyKm(poly);
      const a = polygonArea(rings);
      f.areaKm += a / (k * k);
      if (!best || a > best.a) best = { a, rings };
    }
    f.centreKm = visualCentre(best.rings);
  });
  const neighbourPairsKm = new Set();
  for (const users of arcUsers.values()) {
    const u = [...users];
    for (let a = 0; a < u.length; a++) for (let b = a + 1; b < u.length; b++) neighbourPairsKm.add(`${Math.min(u[a], u[b])},${Math.max(u[a], u[b])}`);
  }
  let s;
  if (def.fitHeight) {
    const main = feats.filter((f) => f.group === 'main');
    const b = bbox(main.flatMap((f) => f.polys.map((p) => ringCoords(p[0], arcsKm))));
    s = def.fitHeight / (b[3] - b[1]);
  } else {
    const dists = [...neighbourPairsKm].map((key) => {
      const [a, b] = key.split(',').map(Number);
      return Math.hypot(feats[a].centreKm[0] - feats[b].centreKm[0], feats[a].centreKm[1] - feats[b].centreKm[1]);
    });
    s = def.spacing / median(dists);
  }

  phase('projected');
  // World units, then simplification of the shared arcs; arcs that cross after simplifying are
  // simplified less until no outline crosses another.
  const arcsW = arcsKm.map((arc) => arc && arc.map(([x, y]) => [x * s, y * s]));
  collapseShortArcs(arcsW, [...arcGroup.keys()], def.spacing * 0.01);
  // Crossings already in the source data: a vertex next to the crossing is dropped from the arc
  // (for every region using it) until the outlines are clean.
  for (let round = 0; round < 50; round++) {
    const where = [];
    crossingArcs(arcsW, [...arcGroup.keys()], arcGroup, where);
    if (!where.length) break;
    const done = new Set();
    for (const [i, k] of where) {
      if (done.has(i)) continue;
      const arc = arcsW[i];
      if (arc.length <= 2) continue;
      const drop = k + 1 < arc.length - 1 ? k + 1 : k > 0 ? k : -1;
      if (drop < 0) continue;
      arc.splice(drop, 1);
      done.add(i);
    }
    if (!done.size) break;
  }
  const weighted = presimplify({ type: 'Topology', arcs: arcsW.map((a) => a || [[0, 0], [0, 0]]), objects: {} }).arcs;
  const used = [...arcGroup.keys()];
  const tol = new Map(used.map((i) => [i, def.tolerance]));
  const arcs = new Array(arcsW.length);
  for (const i of used) arcs[i] = selectPoints(weighted[i], tol.get(i));
  const ringRefs = feats.flatMap((f) => f.polys.flat());
  const simpleAtFull = new Map(ringRefs.map((refs) => [refs, ringIsSimple(ringCoords(refs, arcsW))]));
  for (let round = 0; round < 30; round++) {
    const bad = crossingArcs(arcs, used, arcGroup);
    for (const refs of ringRefs) {
      const ring = ringCoords(refs, arcs);
      if (!simpleAtFull.get(refs)) continue;
      if (ring.length < 3 || Math.abs(signedArea(ring)) === 0 || !ringIsSimple(ring)) for (const r of refs) bad.add(arcIndex(r));
    }
    for (const i of bad) if (tol.get(i) === 0) bad.delete(i);
    if (!bad.size) break;
    for (const i of bad) {
      const t = tol.get(i) / 8;
      tol.set(i, t < def.tolerance * 1e-6 ? 0 : t);
      arcs[i] = selectPoints(weighted[i], tol.get(i));
    }
    if (round === 29 && process.env.MAPGEN_DEBUG) for (const i of bad) console.log(i, tol.get(i), arcs[i].length, JSON.stringify(arcs[i].slice(0, 3)), JSON.stringify(arcsLL[i].slice(0,2)));
    if (round === 29) throw new Error(`${def.name}: outlines still cross after simplification`);
  }

  phase('simplified');
  // Pieces: small islands that border nothing are dropped, holes are kept only where another
  // tile fills them.
  const sharedArc = (r) => arcUsers.get(arcIndex(r)).size > 1;
  const minPiece = def.minPiece;
  let tiles = feats.map((f, fi) => {
    const polys = [];
    const polyRefs = [];
    const withArea = f.polys.map((poly) => ({ poly, a: polygonArea(poly.map((refs) => ringCoords(refs, arcs))) }));
    const largest = withArea.reduce((m, p) => (p.a > m.a ? p : m));
    for (const { poly, a } of withArea) {
      const attached = poly[0].some(sharedArc);
      if (poly !== largest.poly && !attached && a < minPiece) continue;
      const kept = [poly[0], ...poly.slice(1).filter((hole) => hole.some(sharedArc))];
      polyRefs.push(kept);
      polys.push(kept.map((refs) => ringCoords(refs, arcs)));
    }
    return { name: f.tileName, feature: f, index: fi, group: f.group, polys, polyRefs, areaKm: f.areaKm };
  });

  // Tiles that touch in the geodata: they share an arc or an arc end point.
  const geoPairs = new Set();
  {
    const arcTiles = new Map();
    const pointTiles = new Map();
    tiles.forEach((t, ti) => {
      for (const poly of t.polyRefs) {
        for (const refs of poly) {
          for (const r of refs) {
            const i = arcIndex(r);
            if (!arcTiles.has(i)) arcTiles.set(i, new Set());
            arcTiles.get(i).add(ti);
            for (const p of [arcs[i][0], arcs[i][arcs[i].length - 1]]) {
              const key = `${p[0]},${p[1]}`;
              if (!pointTiles.has(key)) pointTiles.set(key, new Set());
              pointTiles.get(key).add(ti);
            }
          }
        }
      }
    });
    for (const set of [...arcTiles.values(), ...pointTiles.values()]) {
      const u = [...set];
      for (let a = 0; a < u.length; a++) for (let b = a + 1; b < u.length; b++) geoPairs.add([tiles[u[a]].name, tiles[u[b]].name].sort().join('|'));
    }
  }

  phase('pieces');
  // Detached groups are moved next to the tiles they belong with.
  const links = [];
  for (const [g, move] of Object.entries(def.groups || {})) {
    if (!move.nextTo) continue;
    const members = tiles.filter((t) => t.group === g);
    if (!members.length) continue;
    const others = tiles.filter((t) => t.group === 'main');
    const targets = others.filter((t) => move.nextTo(t.feature));
    const tb = bbox(targets.flatMap((t) => t.polys.map((p) => p[0])));
    const toward = [(tb[0] + tb[2]) / 2, (tb[1] + tb[3]) / 2];
    const offset = moveIntoContact(members.flatMap((t) => t.polys.map((p) => p[0])), others.flatMap((t) => t.polys.map((p) => p[0])), toward, move.direction, def.spacing * 0.02);
    for (const t of members) t.polys = t.polys.map((p) => translateRings(p, offset));
  }

  // Clipping (a country cut at the map's edge).
  for (const clip of def.clips || []) {
    const t = tiles.find((x) => x.name === clip.tile);
    const project = def.projections.main;
    // The kept side: from the clip meridian 100 degrees west, sampled densely so that the
    // outline follows meridians and parallels in the projection.
    const edge = [];
    const west = clip.lon - 100;
    for (let lat = clip.lat[0]; lat <= clip.lat[1]; lat += 0.5) edge.push([clip.lon, lat]);
    for (let lon = clip.lon; lon >= west; lon -= 0.5) edge.push([lon, clip.lat[1]]);
    for (let lat = clip.lat[1]; lat >= clip.lat[0]; lat -= 0.5) edge.push([west, lat]);
    for (let lon = west; lon <= clip.lon; lon += 0.5) edge.push([lon, clip.lat[0]]);
    const outline = edge.map((p) => {
      const [x, y] = project(p);
      return [x * s, y * s];
    });
    const clipped = polygonClipping.intersection(t.polys.map((p) => p.map((r) => [...r, r[0]])), [[...outline, outline[0]]]);
    t.polys = clipped.map((poly) => poly.map((r) => r.slice(0, -1)));
  }

  // Centre the map on the origin, snap to the grid, cut holes into pieces.
  const all = bbox(tiles.flatMap((t) => t.polys.map((p) => p[0])));
  const centre = [(all[0] + all[2]) / 2, (all[1] + all[3]) / 2];
  for (const t of tiles) {
    t.polys = t.polys.map((p) => p.map((r) => cleanRing(r.map(([x, y]) => [x - centre[0], y - centre[1]]))));
    const main = t.polys.reduce((m, p) => (polygonArea(p) > polygonArea(m) ? p : m));
    let pivot = visualCentre(main);
    t.world = [];
    for (const p of t.polys) {
      const pieces = p.length > 1 ? splitHoles(p, p === main ? pivot : null) : [p[0]];
      t.world.push(...pieces.map(cleanRing).flatMap(untangle).flatMap(splitPinches).map(cleanRing).filter((r) => r.length >= 3 && signedArea(r) > 0));
    }
    pivot = [snap(pivot[0]), snap(pivot[1])];
    if (!t.world.some((r) => pointInRing(pivot, r))) {
      const biggest = t.world.reduce((m, r) => (signedArea(r) > signedArea(m) ? r : m));
      pivot = visualCentre([biggest]).map(snap);
    }
    t.origin = pivot;
    t.pivot = pivot;
    t.area = t.world.reduce((a, r) => a + signedArea(r), 0);
  }

  phase('moved groups');
  settleOrigins(tiles, geoPairs, log);

  phase('origins');

  // Links made by moving a group: the pairs it overlaps once enlarged.
  const overlaps0 = overlappingPairs(tiles);
  for (const key of overlaps0) {
    const [i, j] = key.split(',').map(Number);
    if (tiles[i].group !== tiles[j].group) links.push({ tiles: [tiles[i].name, tiles[j].name], kind: 'moved' });
  }
  if (links.length > 4) throw new Error(`${def.name}: moved groups overlap ${links.length} tiles`);

  joinSeparatedNeighbours(tiles, geoPairs, def.spacing * 0.03, links, log);

  // Islands: every part of the map that does not touch the rest gets a causeway to the nearest
  // tile that takes one without touching a third tile, or is left out when too small.
  const straitLinks = [];
  for (let round = 0; round < 200; round++) {
    const pairs = new Set([...touchingPairs(tiles)]);
    // Coasts that the enlargement already closes (they become `near` links below) join too.
    for (const key of overlappingPairs(tiles)) {
      if (pairs.has(key)) continue;
      const [i, j] = key.split(',').map(Number);
      if (shapesDistance(tiles[i].world, tiles[j].world, def.spacing) <= def.spacing * 0.08) pairs.add(key);
    }
    const index = new Map(tiles.map((t, i) => [t.name, i]));
    for (const l of [...links, ...straitLinks]) {
      const [a, b] = l.tiles.map((n) => index.get(n)).sort((x, y) => x - y);
      pairs.add(`${a},${b}`);
    }
    const comp = new Array(tiles.length).fill(-1);
    const adj = tiles.map(() => []);
    for (const key of pairs) {
      const [a, b] = key.split(',').map(Number);
      adj[a].push(b);
      adj[b].push(a);
    }
    const comps = [];
    tiles.forEach((_, i) => {
      if (comp[i] >= 0) return;
      const c = comps.length;
      const members = [i];
      comp[i] = c;
      for (let k = 0; k < members.length; k++) for (const j of adj[members[k]]) if (comp[j] < 0) { comp[j] = c; members.push(j); }
      comps.push({ members, area: members.reduce((a, m) => a + tiles[m].area, 0) });
    });
    if (comps.length === 1) break;
    const mainComp = comps.reduce((m, c, ci) => (c.area > comps[m].area ? ci : m), 0);
    const order = comps.map((c, ci) => ci).filter((ci) => ci !== mainComp).sort((a, b) => comps[b].area - comps[a].area);
    const ci = order[0];
    const c = comps[ci];
    const dropComponent = (why) => {
      log(`  left out ${c.members.map((m) => tiles[m].name).join(', ')} (${why})`);
      const gone = new Set(c.members);
      const goneNames = new Set(c.members.map((m) => tiles[m].name));
      tiles = tiles.filter((_, i) => !gone.has(i));
      for (let k = links.length - 1; k >= 0; k--) if (links[k].tiles.some((n) => goneNames.has(n))) links.splice(k, 1);
    };
    if (c.area < def.minIsland) {
      dropComponent('too small to play');
      continue;
    }
    const candidates = [];
    const boxes = tiles.map((t) => bbox(t.world));
    for (const m of c.members) {
      for (let j = 0; j < tiles.length; j++) {
        if (comp[j] === ci) continue;
        const bm = boxes[m];
        const bj = boxes[j];
        const gap = Math.max(bj[0] - bm[2], bm[0] - bj[2], bj[1] - bm[3], bm[1] - bj[3], 0);
        if (gap > def.maxBridge) continue;
        const d = shapesDistance(tiles[m].world, tiles[j].world, def.maxBridge);
        if (d < def.maxBridge) candidates.push({ m, j, d });
      }
    }
    candidates.sort((a, b) => a.d - b.d);
    let linked = false;
    // A causeway ends a little inside the other coast; deeper where the two tiles' growth about
    // far origins would pull a short one out again.
    const tries = candidates.slice(0, 10).flatMap((cand) => [0.02, 0.1, 0.25].map((depth) => ({ ...cand, depth })));
    for (const cand of tries) {
      const from = tiles[cand.m];
      const to = tiles[cand.j];
      const { pa, pb } = closestPoints(from.world, to.world);
      const world = bridgeRings(from, pa, pb, def.spacing * 0.05, def.spacing * cand.depth);
      if (process.env.MAPGEN_DEBUG) console.log('candidate', from.name, to.name, cand.d, !!world);
      if (!world) continue;
      const trial = { ...from, world };
      const neighbours = new Set();
      for (let j = 0; j < tiles.length; j++) {
        if (j === cand.m) continue;
        const pair = overlappingPairs([trial, tiles[j]]);
        if (pair.size) neighbours.add(j);
      }
      const allowed = new Set([cand.j, ...adj[cand.m]]);
      if (process.env.MAPGEN_DEBUG) console.log('  overlaps', [...neighbours].map((j) => tiles[j].name + (allowed.has(j) ? '' : ' (not allowed)')).join(', '));
      if ([...neighbours].every((j) => allowed.has(j)) && neighbours.has(cand.j)) {
        // The causeway must not brush a third tile before enlargement either.
        const touchesThird = tiles.some((t, j) => j !== cand.m && !allowed.has(j) && touchingPairs([trial, t]).size);
        if (process.env.MAPGEN_DEBUG) console.log('  touches third', touchesThird);
        if (touchesThird) continue;
        tiles[cand.m] = trial;
        links.push({ tiles: [from.name, to.name], kind: 'causeway' });
        log(`  causeway ${from.name} - ${to.name} (${cand.d.toFixed(2)})`);
        linked = true;
        break;
      }
    }
    if (!linked) dropComponent('no causeway fits');
  }

  phase('islands');
  // Pairs that overlap once enlarged without touching: coasts across a strait narrower than the
  // enlargement. They stay neighbours on purpose and are recorded as links.
  {
    const index = new Map(tiles.map((t, i) => [t.name, i]));
    const known = new Set([...touchingPairs(tiles)]);
    for (const l of links) known.add(l.tiles.map((n) => index.get(n)).sort((a, b) => a - b).join(','));
    for (const key of overlappingPairs(tiles)) {
      if (known.has(key)) continue;
      const [i, j] = key.split(',').map(Number);
      const gap = shapesDistance(tiles[i].world, tiles[j].world);
      if (gap > def.spacing * 0.08) throw new Error(`${def.name}: ${tiles[i].name} / ${tiles[j].name} overlap across ${gap.toFixed(3)}`);
      links.push({ tiles: [tiles[i].name, tiles[j].name], kind: 'near' });
      log(`  near ${tiles[i].name} - ${tiles[j].name} (${gap.toFixed(3)})`);
    }
  }

  phase('near links');
  // Islands left out and causeways built change the map's extent: centre it again.
  {
    const e = bbox(tiles.flatMap((t) => t.world));
    const d = [-snap((e[0] + e[2]) / 2), -snap((e[1] + e[3]) / 2)];
    if (d[0] || d[1]) {
      for (const t of tiles) {
        t.world = translateRings(t.world, d).map((r) => r.map(([x, y]) => [snap(x), snap(y)]));
        t.origin = [snap(t.origin[0] + d[0]), snap(t.origin[1] + d[1])];
        t.pivot = [snap(t.pivot[0] + d[0]), snap(t.pivot[1] + d[1])];
      }
    }
  }

  // Authored values and display size.
  const areas = tiles.map((t) => t.areaKm);
  const lo = Math.log(Math.min(...areas));
  const hi = Math.log(Math.max(...areas));
  for (const t of tiles) {
    t.maxPopulation = hi > lo ? Math.round(10 + (50 * (Math.log(t.areaKm) - lo)) / (hi - lo)) : 30;
    t.currentPopulation = Math.floor(t.maxPopulation / 2);
  }
  const finalPairs = overlappingPairs(tiles);
  const nearest = tiles.map(() => Infinity);
  const pivotDists = [];
  for (const key of finalPairs) {
    const [i, j] = key.split(',').map(Number);
    const d = Math.hypot(tiles[i].pivot[0] - tiles[j].pivot[0], tiles[i].pivot[1] - tiles[j].pivot[1]);
    pivotDists.push(d);
    nearest[i] = Math.min(nearest[i], d);
    nearest[j] = Math.min(nearest[j], d);
  }
  const b = bbox(tiles.flatMap((t) => t.world));
  const height = b[3] - b[1];
  const zoom = def.zoom !== undefined ? def.zoom : zoomToFit(height);
  const iconScale = def.menu ? 1 : Math.max(0.35, Math.min(1, Math.round((quantile(nearest, 0.2) / 0.9) * 20) / 20));
  for (const t of tiles) {
    if (t.group === 'main') continue;
    const p = labelPoint(t, tiles, iconScale);
    if (p) t.label = [snap(p[0]), snap(p[1])];
  }
  return {
    def,
    tiles,
    links,
    geoPairs,
    width: b[2] - b[0],
    height,
    zoom,
    iconScale,
    outlineWidth: Math.round(0.03 * Math.sqrt(1 + zoom) * 1000) / 1000,
    pivotDistances: { median: median(pivotDists), p10: quantile(pivotDists, 0.1), p90: quantile(pivotDists, 0.9) },
    scale: s,
  };
}

export { ENLARGEMENT };
