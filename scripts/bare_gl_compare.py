#!/usr/bin/env python3
"""The game against the bare GL window (tools/bare_gl.cpp), in the same run, taken in turns.

For each program and each of N rounds: the time from starting the process to its first
presented frame (the moment its "First frame shown" line arrives), resident memory after 4 s
(VmRSS; the game sits on its home screen), and CPU over the next 5 s at 60 frames a second
(user + system time of all threads, as a share of one core). Prints medians and the ratios.

    scripts/bare_gl_compare.py BUILD_DIR [ROUNDS]

Windows go to SDL_VIDEODRIVER (offscreen unless set); the game gets a scratch data directory.
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            fields = open(f"/proc/{pid}/task/{tid}/stat").read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICK


def rss_mb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024.0
    return float("nan")


def measure(cmd, env):
    start = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    first = None
    buffered = b""
    deadline = start + 4.0
    while first is None and time.monotonic() < deadline:
        ready, _, _ = select.select([p.stdout], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            break
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        buffered += chunk
        if b"First frame shown" in buffered:
            first = time.monotonic() - start
    time.sleep(max(0.0, 4.0 - (time.monotonic() - start)))
    rss = rss_mb(p.pid)
    c0, t0 = cpu_seconds(p.pid), time.monotonic()
    time.sleep(5.0)
    cpu = (cpu_seconds(p.pid) - c0) / (time.monotonic() - t0)
    p.kill()
    p.wait()
    if first is None:
        print(f"{cmd[0]}: no first-frame line within 4 s", file=sys.stderr)
    return first, rss, cpu


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    data = tempfile.mkdtemp(prefix="zavtik_compare_")
    programs = {
        "bare": [os.path.join(build, "zavtik_bare_gl"), "30"],
        "game": [os.path.join(build, "zavtik"), "--data-dir", data],
    }
    results = {name: [] for name in programs}
    for _ in range(rounds):
        for name, cmd in programs.items():
            results[name].append(measure(cmd, env))
    med = {}
    for name, rows in results.items():
        firsts = [r[0] for r in rows if r[0] is not None]
        med[name] = (statistics.median(firsts) if firsts else float("nan"),
                     statistics.median(r[1] for r in rows), statistics.median(r[2] for r in rows))
        print(f"{name}: first present {med[name][0] * 1000:.0f} ms, resident {med[name][1]:.1f} MB, "
              f"CPU at 60 fps {med[name][2]:.2f} core (medians of {rounds})")
    b, g = med["bare"], med["game"]
    print(f"game / bare: first present {g[0] / b[0]:.2f}x, resident +{g[1] - b[1]:.1f} MB "
          f"({g[1] / b[1]:.2f}x), CPU {g[2] / max(b[2], 1e-9):.1f}x")


if __name__ == "__main__":
    main()
