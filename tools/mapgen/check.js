// Checks template files: node check.js [file.json ...] (default: every file in
// Resources/Templates). Prints one line per template and every problem found; exits with 1
// when any template fails.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkTemplate, summaryLine } from './lib/check.js';

const here = dirname(fileURLToPath(import.meta.url));
const dir = join(here, '..', '..', 'Resources', 'Templates');
let files = process.argv.slice(2);
if (!files.length) files = readdirSync(dir).filter((f) => f.endsWith('.json')).sort().map((f) => join(dir, f));
let failed = false;
for (const file of files) {
  let doc;
  try {
    doc = JSON.parse(readFileSync(file, 'utf8'));
  } catch (e) {
    console.log(`${file}: cannot read: ${e.message}`);
    failed = true;
    continue;
  }
  const { errors, summary } = checkTemplate(doc);
  console.log(summary ? summaryLine(summary) : `${file}: not a map template`);
  for (const e of errors) console.log(`  error: ${e}`);
  if (errors.length) failed = true;
}
process.exit(failed ? 1 : 0);
