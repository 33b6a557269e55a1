import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checkTemplate, zoomToFit } from '../lib/check.js';
import { ringIsSimple } from '../lib/geometry.js';

// A tile at `at` whose outline is the square [x0, x1] x [y0, y1] in world units.
function square(name, x0, y0, x1, y1, { at, pivot } = {}) {
  const o = at || [(x0 + x1) / 2, (y0 + y1) / 2];
  const p = pivot || o;
  return {
    name,
    position: [o[0], o[1], 0],
    components: [
      { type: 'Tile', fields: { team: 'Neutral', maxPopulation: 20, currentPopulation: 10, isMenu: false } },
      { type: 'PolygonCollider2D', fields: { paths: [[[x0, y0], [x1, y0], [x1, y1], [x0, y1]].map(([x, y]) => [x - o[0], y - o[1]])] } },
      { type: 'PolygonSprite', fields: { color: [1, 1, 1, 1] } },
    ],
    children: [{ name: 'Pivot', position: [p[0] - o[0], p[1] - o[1], 0] }],
  };
}

function template(tiles, { zoom = 0, width, links } = {}) {
  const xs = tiles.flatMap((t) => t.components[1].fields.paths[0].map(([x]) => x + t.position[0]));
  const doc = {
    format: 1,
    root: {
      name: 'Test',
      components: [{ type: 'GameMap', fields: { mapMeasurer: { ref: 'Measurer' }, iconScale: 1, cameraZoom: zoom } }],
      children: [...tiles, { name: 'Measurer', scale: [width ?? Math.max(...xs) - Math.min(...xs), 1, 1] }],
    },
  };
  if (links) doc.links = links.map((tiles) => ({ tiles, kind: 'causeway' }));
  return doc;
}

// Two squares with a shared edge and a third touching B only at a corner.
const good = () => [square('A', -2, -1, 0, 1), square('B', 0, -1, 2, 1), square('C', 2, 1, 4, 3)];

test('a clean map passes and is summarised', () => {
  const { errors, summary } = checkTemplate({ ...template(good()), neighbours: [['A', 'B'], ['B', 'C']] });
  assert.deepEqual(errors, []);
  assert.equal(summary.tiles, 3);
  assert.equal(summary.minNeighbours, 1);
  assert.equal(summary.maxNeighbours, 2);
  assert.equal(summary.width, 6);
});

test('faults are reported with the tile that has them', () => {
  const cases = [
    ['duplicate name', () => { const t = good(); t[2].name = 'A'; return template(t); }, /"A" is used twice/],
    ['pivot outside', () => template([square('A', -2, -1, 0, 1, { pivot: [5, 5] }), ...good().slice(1)]), /"A": pivot is outside/],
    ['clockwise outline', () => { const t = good(); t[0].components[1].fields.paths[0].reverse(); return template(t); }, /"A": an outline is not counter-clockwise/],
    // C sits 0.05 away from B: the enlargement closes the gap although they do not touch.
    ['near miss', () => template([square('A', -2, -1, 0, 1), square('B', 0, -1, 2, 1), square('C', 2.05, -1, 4, 1)]), /B \/ C overlap but are not neighbours/],
    ['isolated tile', () => template([...good(), square('D', 10, 10, 12, 12)]), /"D" has no neighbour/],
    ['link that does not overlap', () => template([...good(), square('D', 10, 10, 12, 12)], { links: [['C', 'D']] }), /C \/ D are neighbours but do not overlap/],
    ['link to a missing tile', () => template(good(), { links: [['A', 'Nowhere']] }), /does not name two tiles/],
    ['too tall for the zoom', () => template([square('A', -1, -5, 1, 0), square('B', -1, 0, 1, 5)]), /does not fit the camera at zoom 0/],
    ['measurer off', () => template(good(), { width: 3 }), /measurer width 3 is not the map width/],
    // The expected neighbours written by the generator must be what the enlargement finds.
    ['listed pair missing', () => ({ ...template(good()), neighbours: [['A', 'B']] }), /B \/ C overlap but are not listed as neighbours/],
    ['listed pair apart', () => ({ ...template(good()), neighbours: [['A', 'B'], ['B', 'C'], ['A', 'C']] }), /A \/ C are listed as neighbours but do not overlap/],
    ['listed pair unknown', () => ({ ...template(good()), neighbours: [['A', 'B'], ['B', 'Nowhere']] }), /neighbours entry .* does not name two tiles/],
  ];
  for (const [label, make, pattern] of cases) {
    const { errors } = checkTemplate(make());
    assert.ok(errors.some((e) => pattern.test(e)), `${label}: got ${JSON.stringify(errors)}`);
  }
});

test('disconnected groups fail even when every tile has a neighbour', () => {
  const { errors } = checkTemplate(template([...good(), square('D', 10, 10, 12, 12), square('E', 12, 10, 14, 12)]));
  assert.ok(errors.some((e) => /not connected \(3 of 5/.test(e)), JSON.stringify(errors));
});

test('geodata adjacency overrides outline contact', () => {
  // C touches B at a corner in the outlines, but the regions are not neighbours.
  const { errors } = checkTemplate(template(good()), { expectedTouching: ['A|B'] });
  assert.ok(errors.some((e) => /outlines of B \/ C touch but the regions do not/.test(e)), JSON.stringify(errors));
});

test('a tree that is not a map template is rejected with the reason', () => {
  const doc = template(good());
  doc.root.children.pop();
  assert.match(checkTemplate(doc).errors[0], /last child of the root is not "Measurer"/);
});

test('zoom rule keeps 6 % free above and below', () => {
  for (const [height, zoom] of [[8.8, 0], [8.81, 0.05], [17.6, 1], [26.4, 2]]) assert.equal(zoomToFit(height), zoom, `height ${height}`);
});

test('simple rings', () => {
  const cases = [
    ['square', [[0, 0], [1, 0], [1, 1], [0, 1]], true],
    ['bow tie', [[0, 0], [1, 1], [1, 0], [0, 1]], false],
    ['spike back along an edge', [[0, 0], [2, 0], [1, 0], [1, 1]], false],
    ['pinched at a vertex', [[0, 0], [1, 1], [2, 0], [2, 2], [1, 1], [0, 2]], false],
  ];
  for (const [label, ring, simple] of cases) assert.equal(ringIsSimple(ring), simple, label);
});
