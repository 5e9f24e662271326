#!/usr/bin/env python3
"""CPU of zavtik binaries on the home screen or in play, taken in turns.

    scripts/cpu_compare.py home|play ROUNDS BINARY [BINARY...]

For each round and each binary: the game starts with a scratch data directory; for `play` a
script taps PLAY (`1 click StartGame`). CPU (user + system time of all threads, as a share of
one core) is taken over 5 s after 4 s at home, over 4 s after 3 s in play (the level's run;
the runner goes on until it meets something). Prints each binary's median and its ratio to the
first. Windows go to SDL_VIDEODRIVER (offscreen unless set).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bare_gl_compare import cpu_seconds  # noqa: E402  (user + system time of all threads)


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("home", "play"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    mode, rounds, binaries = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    env = dict(os.environ)
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    scratch = tempfile.mkdtemp(prefix="zavtik_cpu_")
    script = os.path.join(scratch, "play.txt")
    with open(script, "w") as f:
        f.write("1 click StartGame\n")
    settle, span = (4.0, 5.0) if mode == "home" else (3.0, 4.0)
    results = {b: [] for b in binaries}
    for r in range(rounds):
        for i, b in enumerate(binaries):
            cmd = [b, "--data-dir", os.path.join(scratch, f"data_{r}_{i}")]
            if mode == "play":
                cmd += ["--script", script]
            p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            time.sleep(settle)
            c0, t0 = cpu_seconds(p.pid), time.monotonic()
            time.sleep(span)
            results[b].append((cpu_seconds(p.pid) - c0) / (time.monotonic() - t0))
            p.kill()
            p.wait()
    first = statistics.median(results[binaries[0]])
    for b in binaries:
        m = statistics.median(results[b])
        runs = " ".join(f"{x:.2f}" for x in results[b])
        print(f"{b}: {m:.2f} core ({first and m / first:.2f}x the first; runs {runs})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
