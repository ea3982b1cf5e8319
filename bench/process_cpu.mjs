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

// CPU seconds of every thread of a process tree, by "process name / thread name" (threads of the
// same name added up), for telling where a figure of cpuPercent goes. From the scheduler's own
// nanoseconds (schedstat) where the kernel keeps them: a thread woken 50 times a second runs for
// far less than the clock ticks of stat, which would give it a multiple of 0.1 % over 10 s.
export function threadSeconds(rootPid) {
  const tick = 100; // USER_HZ
  const by = new Map();
  for (const p of processTree(rootPid)) {
    let tasks = [];
    let proc = '';
    try {
      tasks = fs.readdirSync(`/proc/${p}/task`);
      proc = fs.readFileSync(`/proc/${p}/comm`, 'utf8').trim();
      // Chromium's processes all share one name: their type tells them apart.
      const type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'));
      const service = /--utility-sub-type=([\w.]+)/.exec(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'));
      if (type) proc = service ? service[1].split('.').slice(-2).join('.') : type[1];
    } catch {
      continue;
    }
    for (const t of tasks) {
      try {
        const name = fs.readFileSync(`/proc/${p}/task/${t}/comm`, 'utf8').trim();
        const key = `${proc} / ${name}`;
        let s = 0;
        try {
          s = Number(fs.readFileSync(`/proc/${p}/task/${t}/schedstat`, 'utf8').split(' ')[0]) / 1e9;
        } catch {
          const f = statFields(`${p}/task/${t}`);
          s = (Number(f[11]) + Number(f[12])) / tick;
        }
        by.set(key, (by.get(key) || 0) + s);
      } catch {}
    }
  }
  return by;
}
