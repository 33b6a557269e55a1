// Planar geometry on rings given as arrays of [x, y] points without a repeated closing point.
// Used by the generator and by the template check, so both judge shapes the same way.

export function signedArea(ring) {
  let a = 0;
  for (let i = 0, n = ring.length, j = n - 1; i < n; j = i++) {
    a += (ring[j][0] - ring[i][0]) * (ring[j][1] + ring[i][1]);
  }
  return a / 2;
}

export function bbox(rings) {
  const b = [Infinity, Infinity, -Infinity, -Infinity];
  for (const ring of rings) {
    for (const [x, y] of ring) {
      if (x < b[0]) b[0] = x;
      if (y < b[1]) b[1] = y;
      if (x > b[2]) b[2] = x;
      if (y > b[3]) b[3] = y;
    }
  }
  return b;
}

export function bboxesOverlap(a, b, margin = 0) {
  return a[0] <= b[2] + margin && b[0] <= a[2] + margin && a[1] <= b[3] + margin && b[1] <= a[3] + margin;
}

// Even-odd point in ring; points exactly on the boundary may go either way.
export function pointInRing(p, ring) {
  let inside = false;
  const [x, y] = p;
  for (let i = 0, n = ring.length, j = n - 1; i < n; j = i++) {
    const [xi, yi] = ring[i];
    const [xj, yj] = ring[j];
    if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

export function pointSegmentDistance(p, a, b) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
  t = Math.max(0, Math.min(1, t));
  const ex = a[0] + t * dx - p[0];
  const ey = a[1] + t * dy - p[1];
  return Math.sqrt(ex * ex + ey * ey);
}

export function distanceToRing(p, ring) {
  let d = Infinity;
  for (let i = 0, n = ring.length, j = n - 1; i < n; j = i++) {
    d = Math.min(d, pointSegmentDistance(p, ring[j], ring[i]));
  }
  return d;
}

function orient(a, b, c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

function onSegment(a, b, p) {
  return (
    Math.min(a[0], b[0]) <= p[0] && p[0] <= Math.max(a[0], b[0]) &&
    Math.min(a[1], b[1]) <= p[1] && p[1] <= Math.max(a[1], b[1])
  );
}

// True when the closed segments ab and cd have any point in common.
export function segmentsIntersect(a, b, c, d) {
  const o1 = orient(a, b, c);
  const o2 = orient(a, b, d);
  const o3 = orient(c, d, a);
  const o4 = orient(c, d, b);
  if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
  if (o1 === 0 && onSegment(a, b, c)) return true;
  if (o2 === 0 && onSegment(a, b, d)) return true;
  if (o3 === 0 && onSegment(c, d, a)) return true;
  if (o4 === 0 && onSegment(c, d, b)) return true;
  return false;
}

export function segmentDistance(a, b, c, d) {
  if (segmentsIntersect(a, b, c, d)) return 0;
  return Math.min(
    pointSegmentDistance(a, c, d),
    pointSegmentDistance(b, c, d),
    pointSegmentDistance(c, a, b),
    pointSegmentDistance(d, a, b),
  );
}

// Segments of a set of rings with their boxes, for pairwise tests.
export function segmentsOf(rings) {
  const segs = [];
  for (const ring of rings) {
    for (let i = 0, n = ring.length, j = n - 1; i < n; j = i++) {
      const a = ring[j];
      const b = ring[i];
      segs.push({
        a,
        b,
        x0: Math.min(a[0], b[0]),
        x1: Math.max(a[0], b[0]),
        y0: Math.min(a[1], b[1]),
        y1: Math.max(a[1], b[1]),
      });
    }
  }
  segs.sort((s, t) => s.x0 - t.x0);
  return segs;
}

// Calls visit(s, t) for every pair of segments whose boxes come within margin of each other.
function forEachClosePair(segsA, segsB, margin, visit) {
  let start = 0;
  for (const s of segsA) {
    while (start < segsB.length && segsB[start].x0 < s.x0 - margin - maxWidth(segsB)) start++;
    for (let k = start; k < segsB.length; k++) {
      const t = segsB[k];
      if (t.x0 > s.x1 + margin) break;
      if (t.x1 < s.x0 - margin || t.y0 > s.y1 + margin || t.y1 < s.y0 - margin) continue;
      if (visit(s, t)) return true;
    }
  }
  return false;
}

function maxWidth(segs) {
  if (segs.maxWidth === undefined) {
    let w = 0;
    for (const s of segs) w = Math.max(w, s.x1 - s.x0);
    segs.maxWidth = w;
  }
  return segs.maxWidth;
}

// Two sets of rings (the pieces of two tiles) overlap when an outline of one meets an outline
// of the other, or when a piece of one lies inside a piece of the other.
export function shapesOverlap(ringsA, ringsB, segsA = segmentsOf(ringsA), segsB = segmentsOf(ringsB)) {
  if (forEachClosePair(segsA, segsB, 0, (s, t) => segmentsIntersect(s.a, s.b, t.a, t.b))) return true;
  for (const r of ringsA) if (ringsB.some((q) => pointInRing(r[0], q))) return true;
  for (const r of ringsB) if (ringsA.some((q) => pointInRing(r[0], q))) return true;
  return false;
}

// Smallest distance between the outlines of two sets of rings (0 when they meet).
export function shapesDistance(ringsA, ringsB, limit = Infinity, segsA = segmentsOf(ringsA), segsB = segmentsOf(ringsB)) {
  let best = limit;
  forEachClosePair(segsA, segsB, limit, (s, t) => {
    best = Math.min(best, segmentDistance(s.a, s.b, t.a, t.b));
    return best === 0;
  });
  return best;
}

// Two tiles touch when they share an outline point: a vertex of one lies on an outline of the
// other (shared borders and shared corners both give such points).
export function shapesTouch(ringsA, ringsB, eps, segsA = segmentsOf(ringsA), segsB = segmentsOf(ringsB)) {
  return forEachClosePair(segsA, segsB, eps, (s, t) =>
    pointSegmentDistance(s.a, t.a, t.b) <= eps ||
    pointSegmentDistance(s.b, t.a, t.b) <= eps ||
    pointSegmentDistance(t.a, s.a, s.b) <= eps ||
    pointSegmentDistance(t.b, s.a, s.b) <= eps,
  );
}

// A ring is simple when no two of its edges meet except neighbouring edges at their shared vertex.
export function ringIsSimple(ring) {
  const n = ring.length;
  if (n < 3) return false;
  const segs = [];
  for (let i = 0; i < n; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % n];
    if (a[0] === b[0] && a[1] === b[1]) return false;
    segs.push({ i, a, b, x0: Math.min(a[0], b[0]), x1: Math.max(a[0], b[0]), y0: Math.min(a[1], b[1]), y1: Math.max(a[1], b[1]) });
  }
  segs.sort((s, t) => s.x0 - t.x0);
  for (let p = 0; p < segs.length; p++) {
    const s = segs[p];
    for (let q = p + 1; q < segs.length; q++) {
      const t = segs[q];
      if (t.x0 > s.x1) break;
      if (t.y0 > s.y1 || t.y1 < s.y0) continue;
      const adjacent = (s.i + 1) % n === t.i || (t.i + 1) % n === s.i;
      if (adjacent) {
        // Neighbouring edges may only share their common vertex: fold-backs are not simple.
        const shared = (s.i + 1) % n === t.i ? s.b : s.a;
        const other1 = shared === s.a ? s.b : s.a;
        const other2 = shared === t.a ? t.b : t.a;
        if (orient(shared, other1, other2) === 0 && (other1[0] - shared[0]) * (other2[0] - shared[0]) + (other1[1] - shared[1]) * (other2[1] - shared[1]) > 0) return false;
        continue;
      }
      if (segmentsIntersect(s.a, s.b, t.a, t.b)) return false;
    }
  }
  return true;
}

export function scaleRings(rings, origin, factor) {
  return rings.map((ring) => ring.map(([x, y]) => [origin[0] + (x - origin[0]) * factor, origin[1] + (y - origin[1]) * factor]));
}

// Candidate pairs of items whose boxes come within margin, by a sweep over x.
export function closeBoxPairs(boxes, margin = 0) {
  const order = boxes.map((b, i) => i).sort((i, j) => boxes[i][0] - boxes[j][0]);
  const pairs = [];
  for (let p = 0; p < order.length; p++) {
    const a = boxes[order[p]];
    for (let q = p + 1; q < order.length; q++) {
      const b = boxes[order[q]];
      if (b[0] > a[2] + margin) break;
      if (bboxesOverlap(a, b, margin)) pairs.push(order[p] < order[q] ? [order[p], order[q]] : [order[q], order[p]]);
    }
  }
  return pairs;
}
