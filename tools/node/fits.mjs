// Usage: node fits.mjs PACKAGE_JSON
// Exits 0 when the Node.js that runs it satisfies the `engines.node` range of PACKAGE_JSON, 1 when
// it does not (saying so on stderr). Written for old releases too: it must run on the Node.js it
// judges. Ranges are alternatives joined by "||", each a set of comparators that all must hold:
// "^X.Y.Z", ">=X.Y.Z", ">X.Y.Z", "<=X.Y.Z", "<X.Y.Z" or a bare "X.Y.Z"; missing parts count as 0.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

function parseVersion(text) {
  const match = /^v?(\d+)(?:\.(\d+))?(?:\.(\d+))?$/.exec(text);
  if (!match) throw new Error(`not a version: "${text}"`);
  return [Number(match[1]), Number(match[2] ?? 0), Number(match[3] ?? 0)];
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

function holds(version, comparator) {
  const match = /^(\^|>=|<=|>|<|=)?(.+)$/.exec(comparator);
  const operator = match[1] ?? '=';
  const bound = parseVersion(match[2]);
  const order = compare(version, bound);
  switch (operator) {
    case '^': {
      // Up to the next change of the first part that is not 0.
      const part = bound[0] !== 0 ? 0 : bound[1] !== 0 ? 1 : 2;
      const ceiling = bound.slice(0, part + 1);
      ceiling[part] += 1;
      while (ceiling.length < 3) ceiling.push(0);
      return order >= 0 && compare(version, ceiling) < 0;
    }
    case '>=': return order >= 0;
    case '<=': return order <= 0;
    case '>': return order > 0;
    case '<': return order < 0;
    default: return order === 0;
  }
}

export function satisfies(versionText, range) {
  const version = parseVersion(versionText);
  return range.split('||').some((alternative) => {
    const comparators = alternative.trim().replace(/(\^|>=|<=|>|<|=)\s+/g, '$1').split(/\s+/);
    if (comparators.length === 1 && comparators[0] === '') throw new Error(`empty range: "${range}"`);
    return comparators.every((comparator) => holds(version, comparator));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const file = process.argv[2];
  const range = JSON.parse(readFileSync(file, 'utf8')).engines?.node;
  if (!range) {
    console.error(`fits: ${file} names no engines.node range`);
    process.exit(2);
  }
  if (!satisfies(process.version, range)) {
    console.error(`fits: Node.js ${process.version} is outside ${range} (${file})`);
    process.exit(1);
  }
}
