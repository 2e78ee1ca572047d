// The memory of a running app, for the benchmarks that start one.
import { readdirSync, readFileSync } from 'node:fs';

// Proportional set size of the app and every process it started (web, network), in MB: shared
// libraries are counted once across them, which resident size would not.
function appProcesses(home) {
  const all = readdirSync('/proc').filter((entry) => /^\d+$/.test(entry));
  const parent = new Map();
  let root = null;
  for (const pid of all) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (root === null && stat.includes('(parvelo-pdf)')) {
        const environ = readFileSync(`/proc/${pid}/environ`, 'utf8');
        if (environ.includes(`HOME=${home}\0`)) root = pid;
      }
    } catch {
      // gone meanwhile
    }
  }
  if (root === null) return [];
  const family = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of parent) {
      if (family.has(ppid) && !family.has(pid)) {
        family.add(pid);
        grew = true;
      }
    }
  }
  return [...family];
}
export function memoryMb(home) {
  let kb = 0;
  for (const pid of appProcesses(home)) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      if (match) kb += Number(match[1]);
    } catch {
      // gone meanwhile
    }
  }
  return kb / 1024;
}
/** Samples the app's memory every 200 ms; the function it returns stops and gives the peak. */
export function sampleMemory(home) {
  let peak = 0;
  const timer = setInterval(() => {
    peak = Math.max(peak, memoryMb(home));
  }, 200);
  return () => {
    clearInterval(timer);
    return Math.max(peak, memoryMb(home));
  };
}
