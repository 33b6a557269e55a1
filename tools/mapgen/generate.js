// Builds every map template from the geodata packages, checks it and writes it to
// Resources/Templates. Usage: node generate.js [template name ...]
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadSources } from './lib/sources.js';
import { buildTemplate } from './lib/build.js';
import { formatDocument, templateDocument } from './lib/templateFile.js';
import { checkTemplate, summaryLine } from './lib/check.js';
import { templateDefinitions } from './templates.js';

const here = dirname(fileURLToPath(import.meta.url));
const outDir = join(here, '..', '..', 'Resources', 'Templates');

const wanted = process.argv.slice(2);
const sources = loadSources();
const defs = templateDefinitions(sources).filter((d) => !wanted.length || wanted.includes(d.name) || wanted.includes(d.file));
if (!defs.length) {
  console.error(`no template named ${wanted.join(', ')}`);
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });
let failed = false;
for (const def of defs) {
  const started = Date.now();
  const built = buildTemplate(def, sources, (line) => console.log(line));
  const doc = templateDocument(built);
  const { errors, summary } = checkTemplate(JSON.parse(JSON.stringify(doc)), { expectedTouching: built.geoPairs });
  const d = built.pivotDistances;
  console.log(
    `${summaryLine(summary)}; neighbour pivots ${d.p10.toFixed(2)} / ${d.median.toFixed(2)} / ${d.p90.toFixed(2)} (10%/50%/90%)` +
      ` [${((Date.now() - started) / 1000).toFixed(1)} s]`,
  );
  if (errors.length) {
    failed = true;
    for (const e of errors.slice(0, 30)) console.log(`  error: ${e}`);
    if (errors.length > 30) console.log(`  ... ${errors.length - 30} more`);
    continue;
  }
  writeFileSync(join(outDir, `${def.file}.json`), formatDocument(doc));
}
process.exit(failed ? 1 : 0);
