// A running process's memory searched for planted texts, each copy found told by the mapping it
// lies in: through a core dump (gdb's gcore), its threads' registers included, or, for a process
// whose address space is mostly reserved and never touched (a web process reserves gigabytes),
// its mappings that hold pages.
import { execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, readdirSync, readFileSync, readSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';

// The process's mappings, with the memory each holds (Rss, in kB).
function mappings(pid) {
  const list = [];
  for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const [, start, end, perms, name] = head;
      list.push({ start: BigInt(`0x${start}`), end: BigInt(`0x${end}`), perms, name: name || '[anonymous]', rss: 0 });
    } else if (line.startsWith('Rss:')) {
      list[list.length - 1].rss = Number(line.split(/\s+/)[1]);
    }
  }
  return list;
}

// The segments of an ELF core file: the loaded ones (PT_LOAD), where each lies in the file and
// in memory, and the notes (PT_NOTE), which hold the threads' registers.
function segments(fd) {
  const header = Buffer.alloc(64);
  readSync(fd, header, 0, 64, 0);
  const table = Number(header.readBigUInt64LE(32));
  const size = header.readUInt16LE(54);
  const count = header.readUInt16LE(56);
  const entries = Buffer.alloc(size * count);
  readSync(fd, entries, 0, entries.length, table);
  const loads = [];
  const notes = [];
  for (let i = 0; i < count; i++) {
    const at = i * size;
    const segment = {
      offset: Number(entries.readBigUInt64LE(at + 8)),
      address: entries.readBigUInt64LE(at + 16),
      length: Number(entries.readBigUInt64LE(at + 32)),
    };
    const type = entries.readUInt32LE(at);
    if (type === 1) loads.push(segment);
    else if (type === 4) notes.push(segment);
  }
  return { loads, notes };
}

// The register sets of each thread in the notes of a core file: the general registers
// (NT_PRSTATUS, whose record names the thread), the floating-point and vector ones (NT_FPREGSET,
// NT_X86_XSTATE). Answers [{ thread, bytes }]. A copy the C library made through vector
// registers leaves the last bytes it moved there.
function registerSets(fd, notes) {
  const sets = [];
  for (const { offset, length } of notes) {
    const block = Buffer.alloc(length);
    readSync(fd, block, 0, length, offset);
    let thread = 0;
    for (let at = 0; at + 12 <= length; ) {
      const nameSize = block.readUInt32LE(at);
      const size = block.readUInt32LE(at + 4);
      const type = block.readUInt32LE(at + 8);
      const desc = at + 12 + ((nameSize + 3) & ~3);
      const bytes = block.subarray(desc, desc + size);
      if (type === 1) thread = bytes.readUInt32LE(32); // pr_pid
      if (type === 1 || type === 2 || type === 0x202) sets.push({ thread, bytes });
      at = desc + ((size + 3) & ~3);
    }
  }
  return sets;
}

// Searches `length` bytes at `position` of `fd` that lie at `address` in the process; texts
// that straddle two chunks are found through the overlap.
function searchRange(fd, position, length, address, needles, hit) {
  const longest = Math.max(...needles.map(({ bytes }) => bytes.length));
  // No larger than the range: a process's present pages come in many short runs, and a buffer
  // of the largest size made for each of them costs more than the search.
  const chunk = Buffer.allocUnsafe(Math.min(64 << 20, length));
  for (let done = 0; done < length; ) {
    const want = Math.min(chunk.length, length - done);
    let got;
    try {
      got = readSync(fd, chunk, 0, want, position + done);
    } catch {
      return; // a mapping that cannot be read (a guard page) holds nothing
    }
    if (got <= 0) return;
    const view = chunk.subarray(0, got);
    for (const needle of needles) {
      for (let at = view.indexOf(needle.bytes); at !== -1; at = view.indexOf(needle.bytes, at + 1)) {
        // A hit inside the overlap is counted by the next chunk.
        if (got === want && done + got < length && at > got - longest) break;
        hit(needle, address + BigInt(done + at));
      }
    }
    done += got === want && done + got < length ? got - longest + 1 : got;
  }
}

// Script engines keep a text in one byte a letter or in UTF-16.
function needlesOf(secrets) {
  return Object.entries(secrets).flatMap(([name, text]) => [
    { name, bytes: Buffer.from(text, 'utf8') },
    { name: `${name} (UTF-16)`, bytes: Buffer.from(text, 'utf16le') },
  ]);
}

function collector(map) {
  const found = new Map();
  const hit = (needle, address, named) => {
    const mapping = map.find((m) => address >= m.start && address < m.end);
    const size = mapping ? `${(mapping.end - mapping.start) / 1024n} kB` : '';
    const place =
      named ?? (mapping ? `${mapping.name} ${mapping.perms} ${size} at ${mapping.start.toString(16)}` : '[unmapped]');
    const entry = found.get(needle.name) ?? { name: needle.name, copies: 0, where: {} };
    entry.copies++;
    entry.where[place] = (entry.where[place] ?? 0) + 1;
    found.set(needle.name, entry);
  };
  return { hit, found: () => [...found.values()] };
}

// Dumps go to one folder of the build under test, named after the process that takes them: a
// run killed during its search leaves gigabytes there, which the next search removes.
function dumpFolder() {
  const program = process.env.QH_PROGRAM;
  const folder = program ? join(dirname(dirname(resolve(program))), 'test-dumps') : join(tmpdir(), 'qh-test-dumps');
  mkdirSync(folder, { recursive: true });
  for (const name of readdirSync(folder)) {
    const taker = Number(/^core-(\d+)\./.exec(name)?.[1]);
    if (taker && !isRunning(taker)) rmSync(join(folder, name), { force: true });
  }
  return folder;
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return error.code === 'EPERM';
  }
}

// Dumps process `pid` and finds every copy of each of `secrets` (name → text) in the dump's
// memory and registers; with QH_KEEP_CORE set, the dump stays in `folder`. Answers { size,
// found: [{ name, copies, where: { mapping or thread: count } }] }.
export function searchCoreDump(pid, secrets, folder) {
  const map = mappings(pid);
  const prefix = process.env.QH_KEEP_CORE ? join(folder, 'core') : join(dumpFolder(), `core-${process.pid}`);
  execFileSync('gcore', ['-o', prefix, String(pid)], { stdio: 'ignore' });
  const file = `${prefix}.${pid}`;
  const fd = openSync(file, 'r');
  const needles = needlesOf(secrets);
  const { hit, found } = collector(map);
  let size = 0;
  try {
    const { loads, notes } = segments(fd);
    for (const load of loads) {
      searchRange(fd, load.offset, load.length, load.address, needles, hit);
      size += load.length;
    }
    for (const { thread, bytes } of registerSets(fd, notes)) {
      for (const needle of needles) {
        for (let at = bytes.indexOf(needle.bytes); at !== -1; at = bytes.indexOf(needle.bytes, at + 1)) {
          hit(needle, null, `registers of thread ${thread}`);
        }
      }
      size += bytes.length;
    }
  } finally {
    closeSync(fd);
    if (!process.env.QH_KEEP_CORE) rmSync(file);
  }
  return { size, found: found() };
}

// The runs of pages of a mapping that are in memory, as [start, length] in bytes.
function residentRuns(pagemap, mapping) {
  const page = 4096n;
  const runs = [];
  const entries = Buffer.alloc(8 * 65536);
  for (let first = mapping.start; first < mapping.end; first += 65536n * page) {
    const pages = Number((mapping.end - first) / page < 65536n ? (mapping.end - first) / page : 65536n);
    readSync(pagemap, entries, 0, pages * 8, Number((first / page) * 8n));
    for (let i = 0; i < pages; i++) {
      if ((entries.readBigUInt64LE(i * 8) >> 63n) === 0n) continue; // not present
      const at = first + BigInt(i) * page;
      const last = runs[runs.length - 1];
      if (last && last[0] + BigInt(last[1]) === at) last[1] += 4096;
      else runs.push([at, 4096]);
    }
  }
  return runs;
}

// The same search over the pages of `pid` that are in memory, read in place: touching the pages
// a process only reserved would make it take that memory.
export function searchMemory(pid, secrets) {
  const map = mappings(pid);
  const needles = needlesOf(secrets);
  const { hit, found } = collector(map);
  const memory = openSync(`/proc/${pid}/mem`, 'r');
  const pagemap = openSync(`/proc/${pid}/pagemap`, 'r');
  let size = 0;
  try {
    for (const m of map.filter((m) => m.rss > 0 && m.perms.startsWith('r'))) {
      for (const [start, length] of residentRuns(pagemap, m)) {
        searchRange(memory, Number(start), length, start, needles, hit);
        size += length;
      }
    }
  } finally {
    closeSync(memory);
    closeSync(pagemap);
  }
  return { size, found: found() };
}

// Mappings told apart by what lies in them: the main heap and glibc's thread arenas (reserved
// 64 MiB, aligned to it) are malloc's; the engine reserves gigabytes for its array buffers; every
// other anonymous mapping is its own allocator's, which holds script strings and DOM texts alike
// (a probe string made by the page and a text node set from it lie there, one copy each).
function kindOf(place) {
  if (place.startsWith('[heap]')) return 'malloc main heap';
  const [, name, size, at] = /^(\S+) \S+ (\d+) kB at ([0-9a-f]+)$/.exec(place) ?? [];
  if (name !== '[anonymous]') return place;
  if (Number(size) >= 1 << 20) return 'engine buffer cage';
  if ((BigInt(`0x${at}`) & ((64n << 20n) - 1n)) === 0n && Number(size) <= 65536) return 'malloc thread arena';
  return 'engine heap';
}

// The copies of each secret (both encodings together) by the kind of mapping they lie in.
export function copiesByKind({ found }) {
  const lines = {};
  for (const { name, copies, where } of found) {
    const base = name.replace(' (UTF-16)', '');
    const entry = (lines[base] ??= { copies: 0, kinds: {} });
    entry.copies += copies;
    for (const [place, count] of Object.entries(where)) {
      const kind = kindOf(place) + (name.endsWith('(UTF-16)') ? ', UTF-16' : '');
      entry.kinds[kind] = (entry.kinds[kind] ?? 0) + count;
    }
  }
  return lines;
}
