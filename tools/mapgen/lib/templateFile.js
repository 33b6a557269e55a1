// Writes a built map as a template document (see docs/TemplateFormat.md).

const LAND = [0.87, 0.84, 0.74, 1];
const OUTLINE = [0.16, 0.15, 0.13, 1];

const num = (v) => +v.toFixed(4);

export function templateDocument(built) {
  const { def, tiles, links } = built;
  const tileObjects = tiles.map((t) => ({
    name: t.name,
    position: [num(t.origin[0]), num(t.origin[1]), 0],
    components: [
      {
        type: 'Tile',
        fields: { team: 'Neutral', maxPopulation: t.maxPopulation, currentPopulation: t.currentPopulation, isMenu: !!def.menu },
      },
      {
        type: 'PolygonCollider2D',
        fields: { paths: t.world.map((ring) => ring.map(([x, y]) => [num(x - t.origin[0]), num(y - t.origin[1])])) },
      },
      {
        type: 'PolygonSprite',
        fields: { color: LAND, outlineColor: OUTLINE, outlineWidth: built.outlineWidth, sortingOrder: 0 },
      },
    ],
    children: [
      { name: 'Pivot', position: [num(t.pivot[0] - t.origin[0]), num(t.pivot[1] - t.origin[1]), 0] },
      ...(t.label ? [{ name: 'Label', position: [num(t.label[0] - t.origin[0]), num(t.label[1] - t.origin[1]), 0] }] : []),
    ],
  }));
  const doc = {
    format: 1,
    root: {
      name: def.name,
      components: [
        {
          type: 'GameMap',
          fields: {
            mapMeasurer: { ref: 'Measurer' },
            iconScale: built.iconScale,
            mapName: def.name,
            mapDescription: '',
            templateName: def.name,
            tileCount: tiles.length,
            hideSlider: false,
            cameraInitialPosition: 0.5,
            cameraOffset: 0,
            cameraZoom: built.zoom,
          },
        },
      ],
      children: [...tileObjects, { name: 'Measurer', scale: [num(built.width), 1, 1] }],
    },
  };
  if (links.length) doc.links = links.map((l) => ({ tiles: l.tiles, kind: l.kind }));
  // The pairs the game's start-up must find: regions touching in the geodata, and the links.
  const order = new Map(tiles.map((t, i) => [t.name, i]));
  const pairs = new Map();
  const add = (a, b) => {
    if (!order.has(a) || !order.has(b) || a === b) return;
    const p = order.get(a) < order.get(b) ? [a, b] : [b, a];
    pairs.set(p.join('|'), p);
  };
  for (const key of built.geoPairs) add(...key.split('|'));
  for (const l of links) add(...l.tiles);
  doc.neighbours = [...pairs.values()].sort((p, q) => order.get(p[0]) - order.get(q[0]) || order.get(p[1]) - order.get(q[1]));
  return doc;
}

// JSON with one line per leaf value, except that arrays of numbers and of points stay on one
// line, so outlines do not blow the file up and diffs stay readable.
export function formatDocument(doc) {
  const flat = (v) => Array.isArray(v) && v.every((e) => typeof e === 'number' || (Array.isArray(e) && e.every((x) => typeof x === 'number')));
  const write = (v, indent) => {
    if (flat(v)) return JSON.stringify(v);
    const pad = '  '.repeat(indent + 1);
    const end = '  '.repeat(indent);
    if (Array.isArray(v)) {
      if (!v.length) return '[]';
      if (v.every(flat)) return `[\n${v.map((e) => pad + JSON.stringify(e)).join(',\n')}\n${end}]`;
      return `[\n${v.map((e) => pad + write(e, indent + 1)).join(',\n')}\n${end}]`;
    }
    if (v && typeof v === 'object') {
      const keys = Object.keys(v);
      if (!keys.length) return '{}';
      return `{\n${keys.map((k) => `${pad}${JSON.stringify(k)}: ${write(v[k], indent + 1)}`).join(',\n')}\n${end}}`;
    }
    return JSON.stringify(v);
  };
  return write(doc, 0) + '\n';
}
