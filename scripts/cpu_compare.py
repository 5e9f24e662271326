#!/usr/bin/env python3
"""CPU of zavtik binaries on the home screen or in play, taken in turns.

    scripts/cpu_compare.py home|play|run ROUNDS BINARY [BINARY...]

For each round and each binary: the game starts with a scratch data directory; for `play` a
script taps PLAY (`1 click StartGame`); for `run` it taps PLAY and then changes lanes (keys,
strokes and the d-pad, quick opposite pairs among them) so that the runner, on level 1 with
seed 7, stays in the run to the castle. CPU (user + system time of all threads, as a share of
one core) is taken over 5 s after 4 s at home, over 4 s after 3 s in play (the runner goes on
until it meets something), over 8 s after 3 s for `run` (frames 180-660: running, with no
game-over in them). Prints each binary's median and its ratio to the first. Windows go to
SDL_VIDEODRIVER (offscreen unless set; `x11` with DISPLAY for a window under an X server).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bare_gl_compare import cpu_seconds  # noqa: E402  (user + system time of all threads)

# Lane changes that carry the runner of level 1 (seed 7) past its obstacles.
RUN_LANES = """100 key Left down
101 key Left up
103 key Right down
104 key Right up
200 swipe right
205 swipe left
300 key PadLeft down
301 key PadLeft up
302 key PadRight down
303 key PadRight up
400 key A down
400 key A up
401 key D down
401 key D up
550 key Right down
551 key Right up
600 key Left down
601 key Left up
604 key Right down
605 key Right up
"""


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("home", "play", "run"):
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
        if mode == "run":
            f.write(RUN_LANES)
    settle, span = {"home": (4.0, 5.0), "play": (3.0, 4.0), "run": (3.0, 8.0)}[mode]
    results = {b: [] for b in binaries}
    for r in range(rounds):
        for i, b in enumerate(binaries):
            cmd = [b, "--data-dir", os.path.join(scratch, f"data_{r}_{i}")]
            if mode == "run":
                cmd += ["--seed", "7"]
            if mode != "home":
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
