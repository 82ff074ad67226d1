#!/usr/bin/env python3
"""Repeated goalie dives against the real simulation server.

usage: divetrials.py --agent AGENT [--source ROOT] [--trials N] [--per-run K] [--jobs J]
                     [--type T] [--work DIR]

The goalie of the playing configuration with the goalie motion (config/goalie-modules.cfg)
is placed on its spot (it walks off it); N times for each side the trainer shoots the ball
from 2 m in front of the spot to pass it on that side, and the goalie is asked once for
the goalie motion at the moment of the shot (the dive tier case, cases.py, does it once
per side). K trials to a server run, J runs side by side. Per trial it prints the seconds
from the request to the ground, the way the goalie went down and the seconds from the
ground to standing for good, then a summary per side: min/median/max, and how many reached
the ground within 1 s and stood again within 4 s of landing. A trial whose goalie was not
standing at the shot says nothing of the dive and is left out of the summary, which counts
it: the trainer places the goalie wherever it went after the trial before, and one placed
while it walks now and then falls over backwards a second later.

Runs use sync mode without real-time pacing and stay in the scratch folder (--work,
default a fresh folder under /tmp).
"""
import argparse
import concurrent.futures
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases  # noqa: E402
import kickopt  # noqa: E402
import realcase  # noqa: E402

FIRST_TRIAL = 1.0            # s: the first trial starts here on the run clock
# What a goalkeeper's dive should do: reach the ground within 1 s of the request and
# stand again within 4 s of landing.
ASKED_LANDED, ASKED_UP = 1.0, 4.0


def play(args, work, sides):
    """One server run with one dive trial per entry of `sides`; [(side, Dive)], the run folder."""
    trainer, debug, shots = [], [], []
    for i, side in enumerate(sides):
        t, d, shot = cases.dive_schedule(FIRST_TRIAL + i * cases.DIVE_PERIOD, side)
        trainer += t
        debug += d
        shots.append((side, shot))
    run_args = argparse.Namespace(agent=args.agent, source=args.source, work=work,
                                  robot_type=args.type)
    run = realcase.run(run_args, FIRST_TRIAL + len(sides) * cases.DIVE_PERIOD,
                       modules=cases.DIVE_MODULES, trainer=trainer, debug=debug)
    for problem in run.problems():
        print("  run %s: %s" % (run.out, problem))
    dives = []
    for side, shot in shots:
        standing = not cases.before_shot_lying(run.track, shot)
        if not standing:
            print("  run %s: not standing at the shot of %.1f s" % (run.out, shot))
        dives.append((side, standing, cases.judge_dive(
            run.track, shot, shot - cases.DIVE_SETTLE + cases.DIVE_PERIOD)))
    return dives, run.out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--agent", required=True, type=os.path.abspath)
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument("--trials", type=int, default=10, help="trials per side")
    ap.add_argument("--per-run", type=int, default=4)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--type", type=int, default=0)
    ap.add_argument("--work")
    args = ap.parse_args()
    realcase.require_server()
    base = args.work or tempfile.mkdtemp(prefix="dive-")
    sides = ["left", "right"] * args.trials
    runs = [sides[i:i + args.per_run] for i in range(0, len(sides), args.per_run)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, args, os.path.join(base, "r%d" % i), r)
                   for i, r in enumerate(runs)]
        results = [f.result() for f in futures]
    by_side = {"left": [], "right": []}
    not_standing = {"left": 0, "right": 0}
    for dives, out in results:
        for side, standing, d in dives:
            print("  ball passing on the %s: %s%s  [%s]" % (
                side, d, "" if standing else " (not standing at the shot)", out))
            if standing:
                by_side[side].append(d)
            else:
                not_standing[side] += 1
    for side, dives in by_side.items():
        landed = [d.landed for d in dives if d.landed is not None]
        up = [d.up for d in dives if d.up is not None]
        down = [d for d in dives if d.landed is not None]
        print("ball on the %s, type %d: %d trials (%d more left out: not standing at the "
              "shot); to the right %d; on the ground %s; up after "
              "landing %s; not up %d; on the ground within %.1f s %d, up within %.1f s %d" % (
                  side, args.type, len(dives), not_standing[side],
                  sum(1 for d in dives if d.side == "right"),
                  kickopt.summary(landed), kickopt.summary(up),
                  sum(1 for d in down if d.up is None),
                  ASKED_LANDED, sum(1 for v in landed if v <= ASKED_LANDED),
                  ASKED_UP, sum(1 for v in up if v <= ASKED_UP)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
