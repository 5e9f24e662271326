#!/usr/bin/env python3
"""The game against the bare GL window (tools/bare_gl.cpp), in the same run, taken in turns.

Programs: "bare" (the window only clears), "bare+draw" (it also draws one lit, fogged triangle
through a program shaped like the game's mesh shading: the floor for drawing anything at all),
"game", and with --before BINARY a second game binary ("before"), so that two builds of the
game are measured in the same minutes.

For each program and each of N rounds: the time from starting the process to its first
presented frame (the moment its "First frame shown" line arrives), resident memory after 4 s
(VmRSS, and from smaps_rollup its anonymous and file-backed parts; the game sits on its home
screen), and CPU over the next 5 s at 60 frames a second (user + system time of all threads,
as a share of one core). Prints medians and the ratios to the clear-only program.

    scripts/bare_gl_compare.py BUILD_DIR [ROUNDS] [--before BINARY]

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


def rollup_mb(pid):
    """(anonymous, file-backed) resident MB from smaps_rollup."""
    anon = files = 0
    try:
        for line in open(f"/proc/{pid}/smaps_rollup"):
            if line.startswith("Anonymous:"):
                anon = int(line.split()[1])
            elif line.startswith("Rss:"):
                files = int(line.split()[1])
    except OSError:
        return float("nan"), float("nan")
    return anon / 1024.0, (files - anon) / 1024.0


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
    anon, files = rollup_mb(p.pid)
    c0, t0 = cpu_seconds(p.pid), time.monotonic()
    time.sleep(5.0)
    cpu = (cpu_seconds(p.pid) - c0) / (time.monotonic() - t0)
    p.kill()
    p.wait()
    if first is None:
        print(f"{cmd[0]}: no first-frame line within 4 s", file=sys.stderr)
    return first, rss, cpu, anon, files


def main():
    args = sys.argv[1:]
    before = None
    if "--before" in args:
        at = args.index("--before")
        before = args[at + 1]
        del args[at:at + 2]
    build = args[0] if args else "build"
    rounds = int(args[1]) if len(args) > 1 else 5
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    data = tempfile.mkdtemp(prefix="zavtik_compare_")
    programs = {
        "bare": [os.path.join(build, "zavtik_bare_gl"), "30"],
        "bare+draw": [os.path.join(build, "zavtik_bare_gl"), "30", "--draw"],
        "game": [os.path.join(build, "zavtik"), "--data-dir", data],
    }
    if before:
        programs["before"] = [before, "--data-dir", tempfile.mkdtemp(prefix="zavtik_compare_")]
    results = {name: [] for name in programs}
    for _ in range(rounds):
        for name, cmd in programs.items():
            results[name].append(measure(cmd, env))
    med = {}
    for name, rows in results.items():
        firsts = [r[0] for r in rows if r[0] is not None]
        med[name] = (statistics.median(firsts) if firsts else float("nan"),
                     *(statistics.median(r[i] for r in rows) for i in range(1, 5)))
        print(f"{name}: first present {med[name][0] * 1000:.0f} ms, resident {med[name][1]:.1f} MB "
              f"(anonymous {med[name][3]:.1f}, files {med[name][4]:.1f}), "
              f"CPU at 60 fps {med[name][2]:.2f} core (medians of {rounds})")
    b = med["bare"]
    for name in programs:
        if name == "bare":
            continue
        g = med[name]
        print(f"{name} / bare: first present {g[0] / b[0]:.2f}x, resident +{g[1] - b[1]:.1f} MB "
              f"({g[1] / b[1]:.2f}x), CPU {g[2] / max(b[2], 1e-9):.1f}x")


if __name__ == "__main__":
    main()
