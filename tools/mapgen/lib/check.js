// The geometric check of a map template: what the game's start-up (enlarge every tile by 5 %
// about its origin, then ask each tile what it overlaps) will make of the file.
import {
  bbox,
  closeBoxPairs,
  pointInRing,
  ringIsSimple,
  scaleRings,
  segmentsOf,
  shapesOverlap,
  shapesTouch,
  signedArea,
} from './geometry.js';

export const ENLARGEMENT = 1.05;
// Share of the visible height kept free above and below the map for the match screen's bars.
export const CAMERA_MARGIN = 0.06;
// Outline points closer than this count as the same point (the files keep four decimals).
export const TOUCH_EPS = 2e-5;

export function visibleHeight(cameraZoom) {
  return 10 + 10 * cameraZoom;
}

// Smallest zoom (in steps of 0.05) at which a map of the given height fits between the margins.
export function zoomToFit(height) {
  const needed = height / (1 - 2 * CAMERA_MARGIN);
  if (needed <= 10) return 0;
  return Math.ceil(((needed - 10) / 10) * 20 - 1e-9) / 20;
}

function component(obj, type) {
  return (obj.components || []).find((c) => c.type === type);
}

function position(obj) {
  const p = obj.position || [0, 0, 0];
  return [p[0], p[1]];
}

// Reads the tiles of a template document; throws with a reason on a malformed tree.
export function readTemplate(doc) {
  if (!doc || doc.format !== 1 || !doc.root) throw new Error('not a template document (format 1 with a root)');
  const root = doc.root;
  const map = component(root, 'GameMap');
  if (!map) throw new Error('root has no GameMap');
  const children = root.children || [];
  if (children.length < 2) throw new Error('a template needs tiles and a measurer');
  const measurer = children[children.length - 1];
  if (measurer.name !== 'Measurer') throw new Error('last child of the root is not "Measurer"');
  const ref = map.fields && map.fields.mapMeasurer;
  if (!ref || ref.ref !== 'Measurer') throw new Error('GameMap.mapMeasurer does not refer to "Measurer"');
  const tiles = children.slice(0, -1).map((obj) => {
    const tile = component(obj, 'Tile');
    const collider = component(obj, 'PolygonCollider2D');
    if (!tile) throw new Error(`"${obj.name}" has no Tile`);
    if (!collider || !Array.isArray(collider.fields.paths) || collider.fields.paths.length === 0) {
      throw new Error(`"${obj.name}" has no PolygonCollider2D paths`);
    }
    if (!component(obj, 'PolygonSprite')) throw new Error(`"${obj.name}" has no PolygonSprite`);
    const pivot = (obj.children || [])[0];
    if (!pivot || pivot.name !== 'Pivot') throw new Error(`"${obj.name}" has no "Pivot" first child`);
    const origin = position(obj);
    const pp = position(pivot);
    return {
      name: obj.name,
      origin,
      local: collider.fields.paths,
      world: collider.fields.paths.map((ring) => ring.map(([x, y]) => [origin[0] + x, origin[1] + y])),
      pivot: [origin[0] + pp[0], origin[1] + pp[1]],
      fields: tile.fields,
    };
  });
  return {
    name: root.name,
    map: map.fields,
    measurerWidth: (measurer.scale || [1, 1, 1])[0],
    tiles,
    links: (doc.links || []).map((l) => l.tiles),
  };
}

// Pairs (as "i,j" with i < j) of tiles whose shapes overlap once all are enlarged.
export function overlappingPairs(tiles, factor = ENLARGEMENT) {
  const shapes = tiles.map((t) => scaleRings(t.world, t.origin, factor));
  const segs = shapes.map((s) => segmentsOf(s));
  const boxes = shapes.map((s) => bbox(s));
  const result = new Set();
  for (const [i, j] of closeBoxPairs(boxes)) {
    if (shapesOverlap(shapes[i], shapes[j], segs[i], segs[j])) result.add(`${i},${j}`);
  }
  return result;
}

// Pairs of tiles that share an outline point at their authored size.
export function touchingPairs(tiles) {
  const segs = tiles.map((t) => segmentsOf(t.world));
  const boxes = tiles.map((t) => bbox(t.world));
  const result = new Set();
  for (const [i, j] of closeBoxPairs(boxes, TOUCH_EPS)) {
    if (shapesTouch(tiles[i].world, tiles[j].world, TOUCH_EPS, segs[i], segs[j])) result.add(`${i},${j}`);
  }
  return result;
}

function connectedCount(n, pairs) {
  const adj = Array.from({ length: n }, () => []);
  for (const key of pairs) {
    const [i, j] = key.split(',').map(Number);
    adj[i].push(j);
    adj[j].push(i);
  }
  const seen = new Uint8Array(n);
  const stack = [0];
  seen[0] = 1;
  let count = 1;
  while (stack.length) {
    for (const j of adj[stack.pop()]) {
      if (!seen[j]) {
        seen[j] = 1;
        count++;
        stack.push(j);
      }
    }
  }
  return { count, degrees: adj.map((a) => a.length) };
}

// Runs every check on a template document. Returns { errors, summary }; errors is empty when
// the template is good. expectedTouching (optional, "nameA|nameB" with names sorted) is the
// adjacency of the source geodata; without it the touching pairs of the outlines are used.
export function checkTemplate(doc, { expectedTouching } = {}) {
  const errors = [];
  let t;
  try {
    t = readTemplate(doc);
  } catch (e) {
    return { errors: [e.message], summary: null };
  }
  const { tiles } = t;
  const index = new Map();
  tiles.forEach((tile, i) => {
    if (index.has(tile.name)) errors.push(`tile name "${tile.name}" is used twice`);
    index.set(tile.name, i);
  });

  for (const tile of tiles) {
    for (const ring of tile.local) {
      if (ring.length < 3) errors.push(`"${tile.name}": an outline has fewer than 3 points`);
      else if (signedArea(ring) <= 0) errors.push(`"${tile.name}": an outline is not counter-clockwise`);
      else if (!ringIsSimple(ring)) errors.push(`"${tile.name}": an outline crosses itself`);
    }
    if (!tile.world.some((ring) => pointInRing(tile.pivot, ring))) errors.push(`"${tile.name}": pivot is outside the outline`);
    if (!tile.world.some((ring) => pointInRing(tile.origin, ring))) errors.push(`"${tile.name}": origin is outside the outline`);
    const f = tile.fields;
    if (!(f.maxPopulation >= 0) || !(f.currentPopulation >= 0)) errors.push(`"${tile.name}": bad population values`);
  }

  const pairName = (key) => key.split(',').map((i) => tiles[i].name).join(' / ');
  const linkPairs = new Set();
  for (const link of t.links) {
    const ids = (link || []).map((name) => index.get(name));
    if (ids.length !== 2 || ids.some((i) => i === undefined) || ids[0] === ids[1]) {
      errors.push(`link ${JSON.stringify(link)} does not name two tiles of this template`);
      continue;
    }
    ids.sort((a, b) => a - b);
    linkPairs.add(ids.join(','));
  }

  let touching;
  if (expectedTouching) {
    touching = new Set();
    for (const key of expectedTouching) {
      const ids = key.split('|').map((n) => index.get(n));
      if (ids.some((i) => i === undefined)) continue;
      ids.sort((a, b) => a - b);
      touching.add(ids.join(','));
    }
    for (const key of touchingPairs(tiles)) {
      if (!touching.has(key) && !linkPairs.has(key)) errors.push(`outlines of ${pairName(key)} touch but the regions do not`);
    }
  } else {
    touching = touchingPairs(tiles);
  }

  const overlaps = overlappingPairs(tiles);
  const expected = new Set([...touching, ...linkPairs]);
  for (const key of overlaps) if (!expected.has(key)) errors.push(`${pairName(key)} overlap but are not neighbours`);
  for (const key of expected) if (!overlaps.has(key)) errors.push(`${pairName(key)} are neighbours but do not overlap when enlarged`);

  if (doc.neighbours !== undefined) {
    const listed = new Set();
    for (const pair of Array.isArray(doc.neighbours) ? doc.neighbours : [null]) {
      const ids = (Array.isArray(pair) ? pair : []).map((name) => index.get(name));
      if (ids.length !== 2 || ids.some((i) => i === undefined) || ids[0] === ids[1]) {
        errors.push(`neighbours entry ${JSON.stringify(pair)} does not name two tiles of this template`);
        continue;
      }
      listed.add(ids.sort((a, b) => a - b).join(','));
    }
    for (const key of overlaps) if (!listed.has(key)) errors.push(`${pairName(key)} overlap but are not listed as neighbours`);
    for (const key of listed) if (!overlaps.has(key)) errors.push(`${pairName(key)} are listed as neighbours but do not overlap when enlarged`);
  }

  const { count, degrees } = connectedCount(tiles.length, overlaps);
  tiles.forEach((tile, i) => {
    if (degrees[i] === 0) errors.push(`"${tile.name}" has no neighbour`);
  });
  if (count !== tiles.length) errors.push(`neighbour graph is not connected (${count} of ${tiles.length} tiles reachable from "${tiles[0].name}")`);

  const b = bbox(tiles.flatMap((tile) => tile.world));
  const width = b[2] - b[0];
  const height = b[3] - b[1];
  const zoom = t.map.cameraZoom || 0;
  const camY = (t.map.cameraOffset || 0) * 3.5;
  const half = visibleHeight(zoom) / 2;
  const room = half - CAMERA_MARGIN * 2 * half;
  if (b[3] > camY + room + 1e-6 || b[1] < camY - room - 1e-6) {
    errors.push(`map (y ${b[1].toFixed(2)} to ${b[3].toFixed(2)}) does not fit the camera at zoom ${zoom} (y ${(camY - room).toFixed(2)} to ${(camY + room).toFixed(2)})`);
  }
  if (Math.abs(t.measurerWidth - width) > 1e-3) errors.push(`measurer width ${t.measurerWidth} is not the map width ${width.toFixed(4)}`);
  if (!(t.map.iconScale > 0)) errors.push('iconScale must be positive');

  const mean = degrees.reduce((a, d) => a + d, 0) / degrees.length;
  const summary = {
    name: t.name,
    tiles: tiles.length,
    meanNeighbours: mean,
    minNeighbours: Math.min(...degrees),
    maxNeighbours: Math.max(...degrees),
    links: linkPairs.size,
    width,
    height,
    cameraZoom: zoom,
    iconScale: t.map.iconScale,
  };
  return { errors, summary };
}

export function summaryLine(s) {
  return (
    `${s.name}: ${s.tiles} tiles, neighbours mean ${s.meanNeighbours.toFixed(2)} min ${s.minNeighbours} max ${s.maxNeighbours}` +
    `, ${s.links} links, world ${s.width.toFixed(2)} x ${s.height.toFixed(2)}, zoom ${s.cameraZoom}, iconScale ${s.iconScale}`
  );
}
