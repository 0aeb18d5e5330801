// Fails a test during which the component framework warned. Its warnings name faults of a view
// that no assertion sees, such as a child writing into a prop its parent passed unbound.
import { afterEach, expect } from 'vitest';

const warnings: string[] = [];
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  if (typeof args[0] === 'string' && args[0].includes('[svelte]')) warnings.push(args.join(' '));
  warn(...args);
};

afterEach(() => {
  expect(warnings.splice(0), 'warnings of the component framework').toEqual([]);
});
