// A process tree read from /proc: the children of a process, their commands, and the CPU time
// each has used.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

// The children of process `pid` (any of its threads' children).
export function childrenOf(pid) {
  const tasks = join('/proc', String(pid), 'task');
  const children = [];
  for (const tid of readdirSync(tasks)) {
    const text = readFileSync(join(tasks, tid, 'children'), 'utf8').trim();
    if (text) children.push(...text.split(/\s+/).map(Number));
  }
  return children;
}

// Its children, their children, and so on.
export function descendantsOf(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendantsOf(child)]);
}

export function commandOf(pid) {
  return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

// user + system clock ticks of `pid` and every process below it, by process.
function treeTicks(pid, ticks = new Map()) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The fields after the command name, which is in parentheses and may hold blanks.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    ticks.set(pid, { name: commandOf(pid), ticks: Number(fields[11]) + Number(fields[12]) });
    for (const child of childrenOf(pid)) treeTicks(child, ticks);
  } catch {
    // A process that ended meanwhile counts no more.
  }
  return ticks;
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// The CPU time that the process tree of `pid` has used so far, in seconds, by process name.
export function treeCpuSeconds(pid) {
  const byName = {};
  for (const { name, ticks } of treeTicks(pid).values()) byName[name] = (byName[name] ?? 0) + ticks / TICKS_PER_SECOND;
  return byName;
}

// The share of one core that the process tree of `pid` used over `seconds`, in percent, in total
// and by process name.
export async function treeCpu(pid, seconds) {
  const before = treeTicks(pid);
  const started = performance.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const after = treeTicks(pid);
  const elapsed = (performance.now() - started) / 1000;
  const byName = {};
  let total = 0;
  for (const [child, { name, ticks }] of after) {
    const used = (ticks - (before.get(child)?.ticks ?? 0)) / TICKS_PER_SECOND / elapsed * 100;
    byName[name] = (byName[name] ?? 0) + used;
    total += used;
  }
  return { total, byName };
}
