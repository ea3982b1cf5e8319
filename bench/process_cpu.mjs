// CPU of a browser as a whole, read from /proc: the process the bench started and everything
// under it (renderers, the GPU and audio services, the audio threads), so that a cost moved into
// another process still counts.
import fs from 'node:fs';

// The fields of /proc/PID/stat after the command's name (which may hold spaces and parentheses).
function statFields(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// `rootPid` and all its descendants living now.
export function processTree(rootPid) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const ppid = Number(statFields(d)[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {} // gone while the folder was read
  }
  const all = [];
  const walk = (p) => {
    all.push(p);
    for (const c of children.get(p) || []) walk(c);
  };
  walk(rootPid);
  return all;
}

// CPU seconds (user + system) of a process and all its descendants.
export function cpuSeconds(rootPid) {
  const tick = 100; // USER_HZ
  let total = 0;
  for (const p of processTree(rootPid)) {
    try {
      const f = statFields(p);
      total += (Number(f[11]) + Number(f[12])) / tick;
    } catch {}
  }
  return total;
}

// The CPU the process tree uses over the next `seconds`, in % of one core.
export async function cpuPercent(rootPid, seconds) {
  const before = cpuSeconds(rootPid);
  const t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (100 * (cpuSeconds(rootPid) - before)) / ((Date.now() - t0) / 1000);
}
