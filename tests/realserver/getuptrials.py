#!/usr/bin/env python3
"""Repeated get-up trials against the real simulation server, and tuning of the stand-up files.

usage:
  getuptrials.py measure  --agent AGENT [--source ROOT] --side SIDE [--type T]
                          [--action FILE [--as back|front]] [--trials N] [--per-run K]
                          [--jobs J] [--work DIR] [--limit S]
  getuptrials.py optimise --agent AGENT [--source ROOT] --side back|front [--type T]
                          [--action FILE] --asktell PROGRAM --params SPEC [--generations G]
                          [--lambda L] [--trials K] [--step S] [--jobs J] [--work DIR]
                          [--result FILE] [--limit S] [--also SIDES]

measure: the goalie of the shipped playing configuration is laid down in play on its
  spot (SIDE back or front: on its back or front; left or right: on its side) N times,
  K trials to a server run, and gets up by itself. Per trial it prints the seconds from
  being laid down until the head rose above standing height for good (it stays there
  STAYS_UP s), and a summary: min/median/max and how many stood within the limit (--limit,
  default one attempt's from the back or front, the side bound from a side). --action
  plays FILE as the stand-up file of that side and robot type (from a side: the file
  from the front, or with --as back the one from the back, which takes over).

optimise: the project's CMA-ES (tools/cmaes_asktell) searches chosen values of the
  stand-up file (--params "KEYFRAME:COLUMN,...", COLUMN 0..19 an angle column of the
  file, L0..L5 a leg column of both legs, A0..A3 an arm column of both arms (mirrored),
  "ms" the duration; KEYFRAME counted from 0); each candidate plays K trials
  (clamped to the joints' stops and motor speed) and costs its mean time to stand with
  a penalty for every trial that missed the limit. With --also ("left,right": the file
  from the front serves a robot on its side first, and the one from the back takes over
  once the robot has rolled onto its back) each candidate plays K trials on each of
  those sides as well, judged by that side's limit, and the costs add up. The best file
  so far is written to --result.

A server run lays the goalie only within the game's first half (24 trials at the default
period): more trials, per run or per candidate, go to further runs.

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
from kickopt import Action, AskTell, DURATION, run_player, snap_duration, within_motors  # noqa: E402

ACTION_FILES = {"back": "stand_up_back.act", "front": "stand_up_front.act"}
# From a side there is no stand-up of its own: the one from the front serves first
# (it rolls the robot onto its front or back, and the other one takes over).
ACTION_FILES.update(left=ACTION_FILES["front"], right=ACTION_FILES["front"])
# The sides on which a file plays too: from a side the stand-up from the front serves
# first, and the one from the back takes over once that has rolled the robot onto its back.
ALSO_PLAYED = {"front": ("left", "right"), "back": ("left", "right")}
STAYS_UP = 2.0               # s the head stays at standing height: it stands for good
FIRST_TRY_LIMIT = cases.GETUP_LIMIT  # s: one attempt and no more
# s from being laid on a side to standing: it first rolls onto its back or front.
SIDE_LIMIT = 5.0
PERIOD = 12.0                # s per trial: long enough for a late second attempt
FIRST_LAY = 3.0
HALF = 300.0                 # s: the game's first half; after it the goalie is no longer laid
MISSED_COST = 10.0           # s charged for a trial that missed the limit
ANGLE_STEP, DURATION_STEP = 8.0, 80.0


class GetUp:
    def __init__(self, seconds, side_seen):
        self.seconds, self.side_seen = seconds, side_seen

    def __str__(self):
        return "%s (lying on its %s)" % ("%.2f s" % self.seconds if self.seconds is not None
                                         else "not up", self.side_seen)


def judge(track, lay_at, until):
    """The trial laid down at lay_at: seconds until the head rose above standing height
    for good (STAYS_UP s at least before `until`), or None."""
    lying = track.at(lay_at + 0.5)
    if lying is None or lying.z > cases.FALLEN_HEAD_Z:
        return GetUp(None, "? (not laid down)")
    window = realcase.Track(track.between(lay_at, until))
    up = cases.up_for_good(window, lay_at + 0.1)
    if up is not None and window.last().t - up < STAYS_UP:
        up = None
    return GetUp(up - lay_at if up is not None else None, cases.lying_on(lying) if lying else "?")


def play(agent, source, work, robot_type, side, action, trials, period=PERIOD, action_file=None):
    """One server run of `trials` get-ups; the trials and the run folder. `action` is
    played as `action_file` (default: the file that serves a robot lying on `side` first)."""
    kickopt.fresh_data(source, work, action, action_file or ACTION_FILES[side], robot_type)
    trainer = [(1.0, "(playMode KickOff_Left)"), (1.1, "(playMode PlayOn)")]
    lays = [FIRST_LAY + i * period for i in range(trials)]
    for t in lays:
        trainer.append((t, "(agent (unum 1) (team Left) (pos %g %g 0.25) (rot %s))"
                        % (cases.GOALIE_SPOT + (cases.LAY_ROTATION[side],))))
    seconds = FIRST_LAY + trials * period
    out = run_player(work, agent, robot_type, seconds, ["DebugModule.port=0"],
                     ["--groundtruth", "--monitor", "--debug-port", "0"], trainer)
    try:
        track = realcase.read_track(out)
    except (OSError, ValueError):
        track = realcase.Track([])
    return [judge(track, t, t + period) if track.samples else None for t in lays], out


def run_batches(args, action, batches, label):
    base = args.work or tempfile.mkdtemp(prefix="getup-")
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, args.agent, args.source, os.path.join(base, "%s-%d" % (label, i)),
                               args.type, args.side, action, k, args.period, args.action_file)
                   for i, k in enumerate(batches)]
        return [f.result() for f in futures]


def most_per_run(period):
    """Trials whose whole period falls within the first half of a server run."""
    return max(1, int((HALF - FIRST_LAY) // period))


def batches_of(total, per_run, period=PERIOD):
    per_run = min(per_run, most_per_run(period))
    return [per_run] * (total // per_run) + ([total % per_run] if total % per_run else [])


def measure(args):
    action = Action.read(args.action) if args.action else None
    results = run_batches(args, action, batches_of(args.trials, args.per_run, args.period), "m")
    times, first, n = [], 0, 0
    for trials, out in results:
        for t in trials:
            n += 1
            print("  %s  [%s]" % (t if t else "not judged", out))
            if t and t.seconds is not None:
                times.append(t.seconds)
                first += t.seconds <= args.limit
    print("side %s, type %d: %d trials, %d stood, %d within %.1f s; %s" % (
        args.side, args.type, n, len(times), first, args.limit, kickopt.summary(times)))
    return 0


# Symmetric columns: "L<i>" is leg column i (hipYawPitch hipRoll hipPitch knee anklePitch
# ankleRoll) of both legs, "A<i>" arm column i (shoulderPitch shoulderRoll elbowYaw
# elbowRoll) of both arms; rolls and yaws take the opposite sign on the right side.
MIRRORED_LEG = (1, 5)
MIRRORED_ARM = (1, 2, 3)


def parse_params(spec):
    """[(keyframe, [(column, sign), ...])] from "KEYFRAME:COLUMN,..."."""
    params = []
    for item in spec.split(","):
        frame, column = item.split(":")
        if column == "ms":
            columns = [(DURATION, 1)]
        elif column[0] == "L":
            i = int(column[1:])
            columns = [(i, 1), (6 + i, -1 if i in MIRRORED_LEG else 1)]
        elif column[0] == "A":
            i = int(column[1:])
            columns = [(12 + i, 1), (16 + i, -1 if i in MIRRORED_ARM else 1)]
        else:
            columns = [(int(column), 1)]
        params.append((int(frame), columns))
    return params


def limit_of(side):
    return FIRST_TRY_LIMIT if side in ("back", "front") else SIDE_LIMIT


def cost_of(trials, expected, limit):
    """Mean time to stand, a trial that never stood counting as MISSED_COST s (so that one
    lucky fast trial among falls does not beat steady slow ones), plus MISSED_COST times
    the share of trials that missed the limit."""
    got = [t.seconds for t in trials if t and t.seconds is not None]
    missed = expected - sum(1 for s in got if s <= limit)
    mean = (sum(got) + MISSED_COST * (expected - len(got))) / expected
    return mean + MISSED_COST * missed / expected, "mean %.2f s, %d of %d missed, %d not up" % (
        mean, missed, expected, expected - len(got))


def optimise(args):
    path = args.action or os.path.join(args.source, "actions", ACTION_FILES[args.side])
    action = Action.read(path)
    params = parse_params(args.params)
    start = [action.keyframes[f][columns[0][0]] for f, columns in params]
    steps = [args.step * (DURATION_STEP if columns[0][0] == DURATION else ANGLE_STEP)
             for _, columns in params]
    cma = AskTell(args.asktell, start, steps, args.lambda_)
    base = args.work or tempfile.mkdtemp(prefix="getupopt-")

    def candidate_of(x):
        a = Action([list(f) for f in action.keyframes], action.comments, action.trailer)
        for (f, columns), v in zip(params, x):
            for i, sign in columns:
                a.keyframes[f][i] = snap_duration(v) if i == DURATION else sign * v
        return within_motors(a)

    # The file is judged on its own side and on every side it also serves (--also).
    sides = [(args.side, args.limit)] + [(s, limit_of(s)) for s in args.also]

    def measure_all(candidates):
        # More trials than fit into one half go to further runs of the same candidate.
        batches = batches_of(args.trials, args.trials, args.period)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [[[pool.submit(play, args.agent, args.source,
                                     os.path.join(base, "c%d-%s-%d" % (i, side, b)),
                                     args.type, side, a, k, args.period, ACTION_FILES[args.side])
                         for b, k in enumerate(batches)]
                        for side, _ in sides]
                       for i, a in enumerate(candidates)]
            costs = []
            for per_side in futures:
                parts = [cost_of([t for f in runs for t in f.result()[0]], args.trials, limit)
                         for runs, (_, limit) in zip(per_side, sides)]
                costs.append((sum(c for c, _ in parts),
                              "; ".join("%s: %s" % (side, text) for (side, _), (_, text) in zip(sides, parts))))
            return costs

    def new_best(candidate, cost, text):
        candidate.write(args.result)
        print("  new best %.3f (%s) -> %s" % (cost, text, args.result), flush=True)

    kickopt.search(cma, args.lambda_, args.generations, candidate_of, measure_all, new_best)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    for name in ("measure", "optimise"):
        p = sub.add_parser(name)
        p.add_argument("--agent", required=True, type=os.path.abspath)
        p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)))
        p.add_argument("--side", required=True,
                       choices=list(cases.LAY_ROTATION) if name == "measure" else ("back", "front"))
        p.add_argument("--type", type=int, default=0)
        p.add_argument("--action", help="the stand-up file to play (default: the shipped one)")
        p.add_argument("--jobs", type=int, default=3)
        p.add_argument("--work")
        p.add_argument("--trials", type=int, default=20 if name == "measure" else 2)
        p.add_argument("--limit", type=float,
                       help="s from being laid down to standing that count as one attempt "
                            "(default %g from the back or front, %g from a side)"
                            % (FIRST_TRY_LIMIT, SIDE_LIMIT))
        p.add_argument("--period", type=float, default=PERIOD,
                       help="s from one lay to the next (default %g)" % PERIOD)
        if name == "measure":
            p.add_argument("--per-run", type=int, default=7)
            p.add_argument("--as", dest="as_side", choices=("back", "front"),
                           help="the stand-up whose file --action replaces (default: the one "
                                "that serves SIDE first)")
        else:
            p.add_argument("--asktell", required=True)
            p.add_argument("--params", required=True)
            p.add_argument("--also", help="further sides (comma-separated) on which the file is "
                                          "played too; their costs, with their own limits, add up")
            p.add_argument("--generations", type=int, default=10)
            p.add_argument("--lambda", dest="lambda_", type=int, default=6)
            p.add_argument("--step", type=float, default=1.0)
            p.add_argument("--result", default="getup-best.act")
    args = ap.parse_args()
    if args.limit is None:
        args.limit = limit_of(args.side)
    args.action_file = None
    if args.command == "measure" and args.as_side:
        if args.side != args.as_side and args.side not in ALSO_PLAYED[args.as_side]:
            ap.error("--as %s: a robot on its %s does not play %s"
                     % (args.as_side, args.side, ACTION_FILES[args.as_side]))
        args.action_file = ACTION_FILES[args.as_side]
    if args.command == "optimise":
        args.also = [s for s in (args.also or "").split(",") if s]
        for side in args.also:
            if side not in ALSO_PLAYED.get(args.side, ()):
                ap.error("--also %s: that side does not play %s" % (side, ACTION_FILES[args.side]))
    return measure(args) if args.command == "measure" else optimise(args)


if __name__ == "__main__":
    sys.exit(main())
