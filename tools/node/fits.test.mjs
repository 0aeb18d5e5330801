import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { satisfies } from './fits.mjs';

const pageTools = '^20.19.0 || ^22.13.0 || >=24.0.0';

test('the page tools range takes the releases they run on and no older one', () => {
  const cases = [
    ['v18.20.4', false], // Debian 12's own
    ['v20.18.3', false],
    ['v20.19.0', true],
    ['v20.19.2', true], // Debian 13's own
    ['v21.7.3', false],
    ['v22.12.0', false],
    ['v22.13.0', true],
    ['v22.24.0', true],
    ['v23.11.1', false],
    ['v24.0.0', true],
    ['v26.1.0', true],
  ];
  for (const [version, expected] of cases) {
    assert.equal(satisfies(version, pageTools), expected, version);
  }
});

test('a caret below 1 holds its first part that is not 0', () => {
  assert.equal(satisfies('0.3.9', '^0.3.1'), true);
  assert.equal(satisfies('0.4.0', '^0.3.1'), false);
  assert.equal(satisfies('0.0.4', '^0.0.3'), false);
});

test('comparators of one alternative all hold, spaced or not', () => {
  assert.equal(satisfies('20.5.0', '>=20 <20.6'), true);
  assert.equal(satisfies('20.6.0', '>= 20 < 20.6'), false);
  assert.equal(satisfies('20.6.0', '20.6.0'), true);
  assert.equal(satisfies('20.6.1', '=20.6.0'), false);
});

test('a range it cannot read is an error, not a yes', () => {
  assert.throws(() => satisfies('22.0.0', '~22.0.0'));
  assert.throws(() => satisfies('22.0.0', '22.x'));
  assert.throws(() => satisfies('22.0.0', ''));
});

test('the command judges the Node.js that runs it against the file', () => {
  const folder = mkdtempSync(join(tmpdir(), 'fits-'));
  const script = fileURLToPath(new URL('./fits.mjs', import.meta.url));
  const run = (range) => {
    const file = join(folder, 'package.json');
    writeFileSync(file, JSON.stringify(range === undefined ? {} : { engines: { node: range } }));
    try {
      execFileSync(process.execPath, [script, file], { stdio: 'pipe' });
      return 0;
    } catch (error) {
      return error.status;
    }
  };
  const major = Number(process.versions.node.split('.')[0]);
  assert.equal(run(`>=${major}.0.0`), 0);
  assert.equal(run(`>=${major + 1}.0.0`), 1);
  assert.equal(run(undefined), 2);
});
