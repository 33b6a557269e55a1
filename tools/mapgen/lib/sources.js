// Loads the geodata packages into one form: absolute arc coordinates (longitude, latitude) and
// features whose polygons are rings of arc references, so shared borders stay shared.
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

function decodeArcs(topology) {
  const t = topology.transform;
  return topology.arcs.map((arc) => {
    if (!t) return arc.map((p) => [p[0], p[1]]);
    let x = 0;
    let y = 0;
    return arc.map((p) => {
      x += p[0];
      y += p[1];
      return [x * t.scale[0] + t.translate[0], y * t.scale[1] + t.translate[1]];
    });
  });
}

function polygonsOf(geometry) {
  if (geometry.type === 'Polygon') return [geometry.arcs];
  if (geometry.type === 'MultiPolygon') return geometry.arcs;
  return [];
}

function load(file, object, describe) {
  const topology = require(file);
  const arcs = decodeArcs(topology);
  const features = topology.objects[object].geometries
    .filter((g) => g.type === 'Polygon' || g.type === 'MultiPolygon')
    .map((g) => ({ id: g.id, name: g.properties.name, polys: polygonsOf(g), ...describe(g) }));
  return { arcs, features };
}

export function loadSources() {
  const usFile = 'us-atlas/counties-10m.json';
  const us = require(usFile);
  const stateNames = new Map(us.objects.states.geometries.map((g) => [g.id, g.properties.name]));
  return {
    states: load(usFile, 'states', (g) => ({ state: g.id, stateName: g.properties.name })),
    counties: load(usFile, 'counties', (g) => ({
      state: g.id.slice(0, 2),
      stateName: stateNames.get(g.id.slice(0, 2)),
      county: g.id.slice(2),
    })),
    countries: load('world-atlas/countries-110m.json', 'countries', () => ({})),
  };
}

// Ring coordinates from arc references (a negative reference ~i is arc i reversed).
export function ringCoords(refs, arcs) {
  const out = [];
  for (const ref of refs) {
    const arc = ref >= 0 ? arcs[ref] : arcs[~ref].slice().reverse();
    for (let k = out.length ? 1 : 0; k < arc.length; k++) {
      const last = out[out.length - 1];
      if (!last || last[0] !== arc[k][0] || last[1] !== arc[k][1]) out.push(arc[k]);
    }
  }
  if (out.length > 1) {
    const a = out[0];
    const b = out[out.length - 1];
    if (a[0] === b[0] && a[1] === b[1]) out.pop();
  }
  return out;
}

export const arcIndex = (ref) => (ref >= 0 ? ref : ~ref);
