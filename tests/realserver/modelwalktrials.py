#!/usr/bin/env python3
"""Measuring the model-based walk (config/modelwalk-modules.cfg) against the real server.

usage:
  modelwalktrials.py track  --agent AGENT [--source ROOT] [--runs N] [--jobs J] [--type T]
                            [--forward MM_S ...] [--turn RAD_S ...] [--work DIR]
                            [-c Module.key=value ...]
  modelwalktrials.py random --agent AGENT [--source ROOT] [--seeds S ...] [--seconds SEC]
                            [--forward-range LOW HIGH] [--turn-max RAD_S] [--jobs J]
                            [--type T] [--work DIR] [-c Module.key=value ...]

track: N runs of each request, one request per run (every --forward speed straight ahead,
  then every --turn rate on the spot), held for 20 s from 2 s on; prints per run the
  ground-truth forward speed and turn rate from 6 s on (the walk has reached its pace
  there) and whether it fell, then min/median/max per request.

random: for each seed, walks SEC seconds (default 300) of random requests, a new one
  every 2 s: forward uniformly within --forward-range (default 100 to 300 mm/s) and
  turning uniformly within +-turn-max (default 0.6 rad/s); prints the falls with the
  last requests before them. --forward-range 200 200 keeps the forward speed, --turn-max 0
  the heading (a straight walk reaches a goal within about a minute and a half).

-c passes a setting to every player, as the agent's own -c does (for instance
-c Walk.stepTimeMin=0.17). Runs use sync mode without real-time pacing; each writes to a
folder of its own in --work (default a fresh folder under /tmp), and the folders of runs
that neither fell nor went wrong are removed afterwards, as they hold nothing to look at.
"""
import argparse
import os
import random
import shutil
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases  # noqa: E402
import realcase  # noqa: E402
from walkopt import RANDOM_BALL, RANDOM_EVERY, RANDOM_START, parallel, summary_line  # noqa: E402

MODULES = "modelwalk-modules.cfg"
REQUEST_AT = 2.0          # s: the first request, after the kick-off and the settling
TRACK_SECONDS = 22.0
TRACK_FROM = 6.0          # s: the walk has reached its pace
DEFAULT_FORWARD = (100.0, 200.0, 300.0)
DEFAULT_TURN = (0.2, 0.4, 0.6)
# The random walk wanders; a fall within this of a goal mouth may be the goal's doing.
NEAR_GOAL = (1.0, 1.6)    # m: within this of a goal line, and of the field's long axis


def model_walk_run(args, work, seconds, debug, start, trainer=()):
    run_args = types.SimpleNamespace(agent=args.agent, source=args.source, work=work,
                                     robot_type=str(args.type))
    return realcase.run(run_args, seconds, select=["Test:MotionRequest"], modules=MODULES,
                        trainer=cases.KICK_OFF + [cases.place_robot(*start)] + list(trainer),
                        debug=debug, agent_options=args.c)


def first_fall(run, since):
    return next((s for s in run.track.between(since, float("inf")) if s.z < cases.FALLEN_HEAD_Z), None)


def tidy(folder, run, fall):
    if fall is None and not run.problems():
        shutil.rmtree(folder, ignore_errors=True)


def track(args):
    requests = [(f, 0.0) for f in args.forward] + [(0.0, r) for r in args.turn]

    def one(forward, turn, i):
        folder = os.path.join(args.work, "f%g-t%g-%d" % (forward, turn, i))
        run = model_walk_run(args, folder, TRACK_SECONDS,
                             [(REQUEST_AT, cases.plain_walk(forward, 0, turn))], cases.COURSE_START)
        fall = first_fall(run, REQUEST_AT)
        seg = run.track.between(TRACK_FROM, fall.t if fall else TRACK_SECONDS)
        dt = seg[-1].t - seg[0].t if len(seg) > 1 else 0.0
        speed = (seg[-1].x - seg[0].x) / dt if dt > 0 else None
        rate = cases.unwrapped_turn(seg) / dt if dt > 0 else None
        tidy(folder, run, fall)
        return forward, turn, speed, rate, fall, run.problems()

    calls = [(lambda f=f, r=r, i=i: one(f, r, i)) for f, r in requests for i in range(args.runs)]
    results = parallel(args.jobs, calls)
    bad = 0
    for forward, turn, speed, rate, fall, problems in results:
        bad += bool(fall or problems)
        print("forward %g mm/s turn %g rad/s: %s m/s, %s rad/s, %s%s" % (
            forward, turn, "none" if speed is None else "%.3f" % speed,
            "none" if rate is None else "%.3f" % rate,
            "FELL at %.1f s" % fall.t if fall else "no fall",
            "; NOT JUDGED: %s" % problems[0][:160] if problems else ""))
    for forward, turn in requests:
        mine = [r for r in results if r[0] == forward and r[1] == turn and not r[4] and not r[5]]
        if turn:
            print(summary_line("turn %g" % turn, [r[3] for r in mine], "rad/s"))
        else:
            print(summary_line("forward %g" % forward, [r[2] for r in mine], "m/s"))
    print("%d of %d runs fell or could not be judged" % (bad, len(results)))
    return 1 if bad else 0


def random_requests(seed, seconds, forward_range, turn_max):
    rng = random.Random(seed)
    out = []
    t = REQUEST_AT
    # A request in the run's last second reaches a player that is already stopping.
    while t < seconds - 1.0:
        out.append((t, rng.uniform(*forward_range), rng.uniform(-turn_max, turn_max)))
        t += RANDOM_EVERY
    return out


def at_goal(sample):
    return (abs(sample.x) > cases.HALF_FIELD[0] - NEAR_GOAL[0] and abs(sample.y) < NEAR_GOAL[1])


def random_walk(args):
    def one(seed):
        folder = os.path.join(args.work, "seed%d" % seed)
        requests = random_requests(seed, args.seconds, args.forward_range, args.turn_max)
        run = model_walk_run(args, folder, args.seconds,
                             [(t, cases.plain_walk(f, 0, r)) for t, f, r in requests],
                             RANDOM_START, trainer=[(cases.SETTLED_AT, RANDOM_BALL)])
        fall = first_fall(run, REQUEST_AT)
        tidy(folder, run, fall)
        return seed, requests, fall, run.problems()

    bad = 0
    goal = 0
    for seed, requests, fall, problems in parallel(args.jobs, [(lambda s=s: one(s)) for s in args.seeds]):
        bad += bool(fall or problems)
        goal += bool(fall and at_goal(fall))
        line = "seed %d: " % seed
        if fall:
            before = [r for r in requests if r[0] <= fall.t][-2:]
            line += "FELL at %.1f s at (%.1f, %.1f)%s after %s" % (
                fall.t, fall.x, fall.y, " at a goal" if at_goal(fall) else "",
                ", ".join("%g mm/s %+.2f rad/s (at %g s)" % (f, r, t) for t, f, r in before))
        else:
            line += "no fall"
        if problems:
            line += "; NOT JUDGED: %s" % problems[0][:160]
        print(line)
    print("%d of %d runs fell or could not be judged (%d falls at a goal)" % (bad, len(args.seeds), goal))
    return 1 if bad else 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("track", "random"):
        p = sub.add_parser(name)
        p.add_argument("--agent", required=True, type=os.path.abspath)
        p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)), type=os.path.abspath)
        p.add_argument("--type", type=int, default=0, choices=range(5))
        p.add_argument("--jobs", type=int, default=3)
        p.add_argument("--work", default=None)
        p.add_argument("-c", action="append", default=[], metavar="Module.key=value")
    t = sub.choices["track"]
    t.add_argument("--runs", type=int, default=10)
    t.add_argument("--forward", type=float, nargs="*", default=list(DEFAULT_FORWARD))
    t.add_argument("--turn", type=float, nargs="*", default=list(DEFAULT_TURN))
    r = sub.choices["random"]
    r.add_argument("--seeds", type=int, nargs="+", default=list(range(1, 9)))
    r.add_argument("--seconds", type=float, default=300.0)
    r.add_argument("--forward-range", type=float, nargs=2, default=[100.0, 300.0], metavar=("LOW", "HIGH"))
    r.add_argument("--turn-max", type=float, default=0.6)
    args = parser.parse_args(argv)
    if args.work is None:
        args.work = tempfile.mkdtemp(prefix="modelwalk-")
    os.makedirs(args.work, exist_ok=True)
    print("runs in %s" % args.work)
    return {"track": track, "random": random_walk}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
