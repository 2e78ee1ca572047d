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
// PSS in MB of each of the app's processes, by command name ("parvelo-pdf", "WebKitWebProcess"…).
function memoryByProcess(home) {
  const byName = {};
  for (const pid of appProcesses(home)) {
    try {
      const match = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'));
      const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (match) byName[name] = (byName[name] ?? 0) + Number(match[1]) / 1024;
    } catch {
      // gone meanwhile
    }
  }
  return byName;
}
export function memoryMb(home) {
  return Object.values(memoryByProcess(home)).reduce((sum, mb) => sum + mb, 0);
}
/**
 * Samples the app's memory every 200 ms; the function it returns stops and gives the peak. Its
 * `parts` gives each process's share at that peak.
 */
export function sampleMemory(home) {
  let peak = 0;
  let parts = {};
  const sample = () => {
    const byName = memoryByProcess(home);
    const total = Object.values(byName).reduce((sum, mb) => sum + mb, 0);
    if (total > peak) {
      peak = total;
      parts = byName;
    }
  };
  const timer = setInterval(sample, 200);
  const stop = () => {
    clearInterval(timer);
    sample();
    return peak;
  };
  stop.parts = () =>
    Object.entries(parts)
      .map(([name, mb]) => `${name} ${Math.round(mb)} MB`)
      .join(', ');
  return stop;
}
