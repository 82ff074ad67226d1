#!/usr/bin/env python3
"""Measuring and tuning the pendulum walk (QuenmarWalkingEngine) against the real server.

usage:
  walkopt.py course   --agent AGENT [--source ROOT] [--runs N] [--jobs J] [--type T]
                      [--params FILE] [--work DIR]
  walkopt.py start    --agent AGENT [--source ROOT] [--runs N] [--jobs J] [--type T]
                      [--params FILE] [--work DIR]
  walkopt.py random   --agent AGENT [--source ROOT] [--seeds S ...] [--seconds SEC]
                      [--jobs J] [--type T] [--params FILE] [--work DIR]
  walkopt.py optimise --agent AGENT [--source ROOT] --asktell PROGRAM [--generations G]
                      [--lambda L] [--search SPEC] [--jobs J] [--trial course|forward]
                      [--repeats K] [--goal LEG=VALUE ...] [--params FILE] [--work DIR]
                      [--result FILE]

course: walks the tier's walk course (cases.py: forward, backward, sideways, turning on
  the spot and forward while turning, all asked for at full speed) N times and prints per
  run the ground-truth figure of each leg, the speed 2 s after the forward request and the
  lowest head, then min/median/max of each.

start: N times from standing in the walk (asked to walk at zero speed, as the skills
  ask while the robot stands) to full forward speed: prints per run and as min/median/max
  the time from the request until the speed over the last pair of steps first reaches
  90 % of the top speed (the speed between 5 and 10 s after the request).

random: for each seed, walks SEC seconds (default 300) of random walk requests, a new one
  every 2 s (forward, sideways and turning speeds each drawn uniformly within the full
  range, one request in four a stand), and prints the falls.

optimise: the project's CMA-ES (build/cmaes_asktell) searches chosen values of the walk's
  parameter record (--search "path:step[:min:max],...", a path through the record's text
  form such as speedMax.x or walkHeight.x; "cfg.KEY" names another key of the
  engine's configuration file). Each generation's candidates walk side by side (at most J
  servers), each its own trial: "course" the whole walk course, "forward" 18 s of it
  (forward at full speed, then forward while turning). The cost rewards the ground-truth
  speeds and punishes a fall, a head that sinks while walking, a torso that rocks, a path
  that drifts off the requested direction and every course figure short of its goal.
  With --repeats K each candidate walks K trials and its worst one counts, so that a
  record with a slow or falling mode in a few runs does not win on a lucky one. --goal
  moves the goal of a leg (the cost rewards a leg up to 1.2 times its goal).
  The best record so far is written to --result as the engine's configuration file.

--params FILE: the engine's configuration file to walk with instead of the shipped one.
Runs use sync mode without real-time pacing; everything they write stays in --work
(default a fresh folder under /tmp).
"""
import argparse
import concurrent.futures
import math
import os
import random
import re
import shutil
import statistics
import struct
import sys
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cases  # noqa: E402
import realcase  # noqa: E402
from kickopt import AskTell  # noqa: E402

ENGINE_CFG = "QuenmarWalkingEngine.cfg"
FULL = cases.FULL

# ------------------------------------------------------------------ the parameter record
# The record's text form: "[label] value" pairs, nested records between braces.
TOKEN = re.compile(r"\[([^\]]*)\]|(\{)|(\})|([^\s\[\]{}]+)")


def parse_record(text):
    """The text form as nested lists of [label, value] (value: a string or a list),
    in their order, so that it is written back unchanged but for the edited values."""
    tokens = [m for m in TOKEN.finditer(text)]
    pos = 0

    def record():
        nonlocal pos
        assert tokens[pos].group(2), "a record starts with a brace"
        pos += 1
        fields = []
        while not tokens[pos].group(3):
            label = tokens[pos].group(1)
            assert label is not None, "a label expected at %r" % tokens[pos].group(0)
            pos += 1
            if tokens[pos].group(2):
                fields.append([label, record()])
            else:
                fields.append([label, tokens[pos].group(4)])
                pos += 1
        pos += 1
        return fields

    return record()


def write_record(fields):
    out = []
    for label, value in fields:
        out.append("[%s] %s" % (label, write_record(value) if isinstance(value, list)
                                else value + " "))
    return "{" + "".join(out) + "}"


def field(fields, path):
    """The [label, value] pair at a dotted path."""
    head, _, rest = path.partition(".")
    for pair in fields:
        if pair[0] == head:
            return field(pair[1], rest) if rest else pair
    raise KeyError(path)


def read_cfg(path):
    with open(path) as f:
        return [line.rstrip("\n") for line in f]


def cfg_get(lines, key):
    for line in lines:
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    raise KeyError(key)


def cfg_set(lines, key, value):
    for i, line in enumerate(lines):
        if line.startswith(key + "="):
            lines[i] = "%s=%s" % (key, value)
            return
    lines.append("%s=%s" % (key, value))


def get_value(lines, path):
    if path.startswith("cfg."):
        return float(cfg_get(lines, path[4:]))
    return float(field(parse_record(cfg_get(lines, "params")), path)[1])


def as_float(v):
    """v as the engine holds it (single precision), so that the record it writes back
    is the text it read."""
    return struct.unpack("f", struct.pack("f", v))[0]


def with_values(lines, values):
    """The configuration lines with the values {path: number} set."""
    lines = list(lines)
    record = parse_record(cfg_get(lines, "params"))
    for path, v in values.items():
        if path.startswith("cfg."):
            cfg_set(lines, path[4:], "%g" % v)
        else:
            field(record, path)[1] = v if isinstance(v, str) else "%.6f" % as_float(v)
    cfg_set(lines, "params", write_record(record))
    return lines


# ------------------------------------------------------------------ trials
def candidate_source(source, folder, cfg_lines):
    """A copy of the data folders with the engine's configuration replaced."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name in realcase.DATA_FOLDERS:
        shutil.copytree(os.path.join(source, name), os.path.join(folder, name))
    if cfg_lines is not None:
        with open(os.path.join(folder, "config", ENGINE_CFG), "w") as f:
            f.write("\n".join(cfg_lines) + "\n")
    return folder


def walk_run(agent, source, work, robot_type, seconds, debug, start=cases.COURSE_START, trainer=()):
    """One player walking from `start` with the given requests; its run."""
    args = types.SimpleNamespace(agent=agent, source=source, work=work, robot_type=robot_type)
    return cases.scripted_walk(args, seconds, debug, start, trainer)


# The short trial: forward, then forward while turning (the two figures a player feels most).
# The forward speed is measured from 6 s after the request, as the course measures it: the
# walk takes 5 to 6 s to reach its top speed, so an earlier window rates the start, and a
# faster top speed, which takes longer to reach, would look slower.
FORWARD_TRIAL = [("forward", 1.0, 7.0, 13.0, cases.walk(FULL, 0, 0),
                  cases.rate(lambda s: s[-1].x - s[0].x), "m/s", None),
                 ("curve", 13.0, 15.0, 18.0, cases.walk(FULL, 0, 0.5),
                  cases.rate(cases.forward_progress), "m/s", None)]
GOALS = {"forward": 0.75, "backward": 0.30, "sideways": 0.20, "turn": 2.0, "curve": 0.30}
WEIGHTS = {"forward": 1.0, "backward": 0.3, "sideways": 0.3, "turn": 0.05, "curve": 0.5}
SHORTFALL_COST = {"forward": 3.0, "backward": 10.0, "sideways": 10.0, "turn": 1.0, "curve": 6.0}
# per unit (m/s, rad/s) below a goal, besides the reward
FALL_COST = 3.0
LOW_HEAD = 0.44        # m: a walking head lower than this means a stumble
ROCK_COST = 2.0        # per rad of the torso's pitch and roll spread while walking forward
RAMP_COST = 1.0       # per m/s the speed 2 s after the request lags 80 % of the top speed
DRIFT_COST = 1.0       # per m/s of sideways speed while asked forward only


def torso_tilt(sample):
    """(pitch, roll) of the torso (rad) from its forward vector, where the sample has it:
    the forward vector's z gives the pitch; the roll needs the side vector, which the
    ground truth lacks, so the head's offset from the torso stands in for it."""
    fz = max(-1.0, min(1.0, sample.forward[2]))
    pitch = math.asin(fz)
    roll = 0.0
    if sample.torso:
        dx, dy, dz = (sample.x - sample.torso[0], sample.y - sample.torso[1],
                      sample.z - sample.torso[2])
        side = -dx * sample.forward[1] + dy * sample.forward[0]
        roll = math.atan2(side, dz) if dz > 0 else 0.0
    return pitch, roll


def judge(run, legs, start, end):
    """{figure: value} of a walk run: each leg's figure, the lowest head, the speed in the
    second after the first 2 s of the first leg, the time from the first request until
    the speed reaches 90 % of the first leg's figure, the torso's rocking and the drift."""
    figures = {}
    for leg, _, t0, t1, _, measure, _, _ in legs:
        got = run.track.between(t0, t1)
        figures[leg] = measure(got) if len(got) > 1 else None
    walked = run.track.between(start, end)
    figures["lowest head"] = min((s.z for s in walked), default=None)
    t_req = legs[0][1]
    early = run.track.between(t_req + 2.0, t_req + 3.0)
    figures["after 2 s"] = (early[-1].x - early[0].x) / (early[-1].t - early[0].t) \
        if len(early) > 1 and early[-1].t > early[0].t else None
    if figures.get(legs[0][0]):
        figures["to 90 %"] = cases.time_to_speed(run.track, t_req, legs[0][3],
                                                 cases.RAMP_SHARE * figures[legs[0][0]])
    forward = run.track.between(legs[0][2], legs[0][3])
    if len(forward) > 2:
        tilts = [torso_tilt(s) for s in forward]
        figures["rocking"] = statistics.pstdev(p for p, _ in tilts) + \
            statistics.pstdev(r for _, r in tilts)
        dt = forward[-1].t - forward[0].t
        figures["drift"] = abs(forward[-1].y - forward[0].y) / dt if dt > 0 else None
    return figures


def trial(agent, source, folder, cfg_lines, robot_type, kind):
    src = candidate_source(source, os.path.join(folder, "src"), cfg_lines)
    legs = cases.COURSE if kind == "course" else FORWARD_TRIAL
    seconds = legs[-1][3]
    run = walk_run(agent, src, os.path.join(folder, "w"), robot_type, seconds,
                   [(leg[1], leg[4]) for leg in legs])
    figures = judge(run, legs, legs[0][1], seconds)
    figures["problems"] = run.problems()
    return figures


def cost_of(figures, legs):
    if figures["problems"] and figures.get("lowest head") is None:
        return 10.0, "not judged: %s" % figures["problems"][:1]
    cost = 0.0
    head = figures.get("lowest head")
    if head is None or head < cases.FALLEN_HEAD_Z:
        cost += FALL_COST
    elif head < LOW_HEAD:
        cost += FALL_COST * (LOW_HEAD - head) / (LOW_HEAD - cases.FALLEN_HEAD_Z)
    for leg in legs:
        name = leg[0]
        v = figures.get(name) or 0.0
        cost -= WEIGHTS[name] * min(v, 1.2 * GOALS[name])
        cost += SHORTFALL_COST[name] * max(0.0, GOALS[name] - v)
    # standing to full speed within 2 s
    cost += RAMP_COST * max(0.0, 0.8 * (figures.get("forward") or 0.0) - (figures.get("after 2 s") or 0.0))
    cost += ROCK_COST * (figures.get("rocking") or 0.0)
    cost += DRIFT_COST * (figures.get("drift") or 0.0)
    text = ", ".join("%s %.3f" % (k, v) for k, v in figures.items()
                     if isinstance(v, float))
    return cost, text


# ------------------------------------------------------------------ commands
def engine_cfg(args):
    return read_cfg(args.params or os.path.join(args.source, "config", ENGINE_CFG))


def parallel(jobs, calls):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(lambda c: c(), calls))


def summary_line(name, values, unit):
    got = sorted(v for v in values if v is not None)
    if not got:
        return "%-12s none" % name
    return "%-12s min %.3f  median %.3f  max %.3f %s (%d runs)" % (
        name, got[0], statistics.median(got), got[-1], unit, len(got))


# The start from standing in the walk: the skills ask for the walk at zero speed while the
# robot stands, so a start in a game needs no blend from another motion.
START_STAND_AT = cases.SETTLED_AT
START_AT = 4.0
START_TRIAL = [("forward", START_AT, START_AT + 5.0, START_AT + 10.0, cases.walk(FULL, 0, 0),
                cases.rate(lambda s: s[-1].x - s[0].x), "m/s", None)]


def start(args):
    lines = engine_cfg(args)

    def one(i):
        folder = os.path.join(args.work, "run%d" % i)
        src = candidate_source(args.source, os.path.join(folder, "src"), lines)
        legs = START_TRIAL
        run = walk_run(args.agent, src, os.path.join(folder, "w"), args.type, legs[0][3],
                       [(START_STAND_AT, cases.walk(0, 0, 0)), (legs[0][1], legs[0][4])])
        figures = judge(run, legs, legs[0][1], legs[0][3])
        figures["problems"] = run.problems()
        return figures

    results = parallel(args.jobs, [(lambda i=i: one(i)) for i in range(args.runs)])
    for i, r in enumerate(results):
        print("run %d: forward %s m/s, to 90 %% %s s, lowest head %s m%s" % (
            i, *("%.3f" % r[k] if r.get(k) is not None else "none"
                 for k in ("forward", "to 90 %", "lowest head")),
            " PROBLEMS %s" % r["problems"] if r["problems"] else ""))
    print(summary_line("forward", [r.get("forward") for r in results], "m/s"))
    print(summary_line("to 90 %", [r.get("to 90 %") for r in results], "s"))
    print(summary_line("lowest head", [r.get("lowest head") for r in results], "m"))
    return 0


def course(args):
    lines = engine_cfg(args)
    results = parallel(args.jobs, [
        (lambda i=i: trial(args.agent, args.source, os.path.join(args.work, "run%d" % i),
                           lines, args.type, "course")) for i in range(args.runs)])
    for i, r in enumerate(results):
        print("run %d: %s%s" % (i, ", ".join("%s %.3f" % (k, v) for k, v in r.items()
                                             if isinstance(v, float)),
                                " PROBLEMS %s" % r["problems"] if r["problems"] else ""))
    units = {leg[0]: leg[6] for leg in cases.COURSE}
    units.update({"after 2 s": "m/s", "to 90 %": "s", "lowest head": "m"})
    for name in [leg[0] for leg in cases.COURSE] + ["after 2 s", "to 90 %", "lowest head"]:
        print(summary_line(name, [r.get(name) for r in results], units[name]))
    return 0


RANDOM_EVERY = 2.0
# The random walk starts where it has room every way (it wanders some 7 m in 5 minutes),
# with the ball out of its way: a robot walking into a goal post or the ball says
# nothing about the walk.
RANDOM_START = (-3.0, 0.0)
RANDOM_BALL = "(ball (pos 13 9 %g) (vel 0 0 0))" % 0.042


def random_requests(seed, seconds):
    rng = random.Random(seed)
    debug = []
    t = 1.0
    # A request in the run's last second reached a player that was already stopping: the
    # debug connection was refused and the run counted as not judged.
    while t < seconds - 1.0:
        if rng.random() < 0.25:
            request = cases.walk(0, 0, 0)
        else:
            request = cases.walk(rng.uniform(-FULL, FULL), rng.uniform(-FULL, FULL),
                                 rng.uniform(-1.5, 1.5))
        debug.append((t, request))
        t += RANDOM_EVERY
    return debug


def random_walk(args):
    lines = engine_cfg(args)

    def one(seed):
        folder = os.path.join(args.work, "seed%d" % seed)
        src = candidate_source(args.source, os.path.join(folder, "src"), lines)
        run = walk_run(args.agent, src, os.path.join(folder, "w"), args.type, args.seconds,
                       random_requests(seed, args.seconds), start=RANDOM_START,
                       trainer=[(cases.SETTLED_AT, RANDOM_BALL)])
        walked = run.track.between(1.0, args.seconds)
        lows = [s for s in walked if s.z < cases.FALLEN_HEAD_Z]
        return seed, run, min((s.z for s in walked), default=None), lows

    falls = 0
    for seed, run, lowest, lows in parallel(args.jobs, [(lambda s=s: one(s)) for s in args.seeds]):
        fell = bool(lows) or lowest is None or bool(run.problems())
        falls += fell
        print("seed %d: lowest head %s m, %s%s" % (
            seed, "none" if lowest is None else "%.3f" % lowest,
            "FELL at %.1f s at (%.1f, %.1f)" % (lows[0].t, lows[0].x, lows[0].y) if lows else "no fall",
            "; NOT JUDGED, %d problems, the first: %s" % (len(run.problems()), run.problems()[0][:160])
            if run.problems() else ""))
    print("%d of %d runs fell or could not be judged" % (falls, len(args.seeds)))
    return 1 if falls else 0


def parse_search(spec, lines, own_starts=True):
    """[(path, start, step, low, high)]: "path:step[:low:high[:start]]", starting from
    the value the configuration has unless a start is given (and own_starts)."""
    out = []
    for item in spec.split(","):
        parts = item.split(":")
        path, step = parts[0], float(parts[1])
        low = float(parts[2]) if len(parts) > 2 else -math.inf
        high = float(parts[3]) if len(parts) > 3 else math.inf
        start = float(parts[4]) if len(parts) > 4 and own_starts else get_value(lines, path)
        out.append((path, start, step, low, high))
    return out


DEFAULT_SEARCH = ("speedMax.x:15:200:450:290,walkStepDurationAtFullSpeedX:20:300:600,"
                  "walkHeight.x:10:200:320,walkRefXAtFullSpeedX:3:-10:40,"
                  "walkRefYAtFullSpeedX:3:30:60,cfg.walkLiftOffsetZAtFullSpeedX:4:15:60,"
                  "walkLiftRotation.y:0.03:-0.3:0.3,balanceStepSize.x:0.02:0:0.4,"
                  "stabilizerOnThreshold:100:150:3000:400,"
                  "observerMeasurementDeviationAtFullSpeedX.0:4:5:60,walkRefXSoftLimit.max:2:0:30,"
                  "standComPosition.z:5:220:270,speedMax.y:15:80:260:160,"
                  "speedMaxBackwards:15:80:260:160,walkStepDurationAtFullSpeedY:20:300:600,"
                  "speedMax.rotation:0.08:0.6:2.5,walkRefYAtFullSpeedY:4:30:90,"
                  "walkLiftOffsetAtFullSpeedY.y:4:-60:20,walkLiftOffset.z:3:10:45,"
                  "standBodyTilt:0.02:-0.2:0.3,walkComBodyRotation:0.02:-0.2:0.3,"
                  "walkLiftOffsetAtFullSpeedY.z:4:10:60,speedMaxChange.y:8:5:200,"
                  "cfg.walkMoveRamp:0.04:0:0.5,cfg.walkLiftRamp:0.04:0:0.5")
# A trial is one run, and the faster records fall in the curve in only 1 run of 10 to 30:
# check the best with `course` (10 runs for each robot type) before believing it. The trials
# play no ball either: a record with standComPosition.z 262.7 mm instead of 258 walked the
# course 5 % faster without a fall in 30 runs, but dribbled 5 m in 29 to 34 s instead of 27
# to 28 s; check a record with the dribble and reach-and-kick cases as well.
# The shipped sideways step (speedMax.y, walkStepDurationAtFullSpeedY, walkRefYAtFullSpeedY,
# walkLiftOffsetAtFullSpeedY, speedMaxChange.y) came from course searches with
# --goal sideways=0.26 --goal turn=2.3, the second with --repeats 3: 0.24 m/s sideways instead of
# 0.205. The same search with one course per candidate found records that walked 0.235 m/s
# at the median but only 0.11 to 0.15 m/s in 2 to 4 of 24 runs.
# The shipped record: the swing trapezoids (walkMoveRamp 0.1, walkLiftRamp 0.29) with a
# lower forward lift (walkLiftOffsetZAtFullSpeedX 38 mm), a shorter step (475 ms) and
# speedMax.x 320 walk 0.55 m/s. With 465 ms it walked 0.565 m/s, but fell in the curve in 2
# of 108 course runs (none in 160 with 475 ms, none in 64 of the record before, which
# walked 0.505 m/s); a forward lift of 43 mm fell in 3 of 64. Its kick steps swing as high
# as the in-walk kicks were tuned with (walkKickLiftOffsetZAtFullSpeedX): at the walking
# steps' 38 mm the strong in-walk kick only nudged the ball (0.25 to 0.30 m). With the lift
# at 55.6 mm for every step the faster records fell in the curve or after the forward leg.
# A search that changes speedMax.x moves the kick steps' lift with it (it blends over half
# of speedMax.x): keep their height.
# Not searched: walkAntiLiftOffset.z. The search's best walked as well at -0.28 mm as at
# the hand-tuned 2.3 mm, but the strong in-walk kick (played while stepping in place)
# then only nudged the ball (0.23 m instead of 2.4 m); the walk trials play no kick.


def optimise(args):
    base = engine_cfg(args)
    # a search resumed from a configuration of its own starts where that one is
    space = parse_search(args.search, base, own_starts=not args.params)
    # the search works on values scaled by their steps, so one step size fits all
    start = [p[1] / p[2] for p in space]
    cma = AskTell(args.asktell, start, [1.0] * len(space), args.lambda_)
    legs = cases.COURSE if args.trial == "course" else FORWARD_TRIAL
    best = (math.inf, None)
    try:
        for gen in range(args.generations):
            population = [[float(v) for v in line] for line in cma.call("ask", args.lambda_)]
            candidates = [{p[0]: min(p[4], max(p[3], x * p[2])) for p, x in zip(space, xs)}
                          for xs in population]
            # each candidate walks --repeats trials and is judged by its worst one
            repeats = args.repeats
            flat = parallel(args.jobs, [
                (lambda i=i, c=c, j=j: trial(args.agent, args.source,
                                             os.path.join(args.work, "g%d-%d-%d" % (gen, i, j)),
                                             with_values(base, c), args.type, args.trial))
                for i, c in enumerate(candidates) for j in range(repeats)])
            costs = []
            for i, c in enumerate(candidates):
                cost, text = max((cost_of(r, legs) for r in flat[i * repeats:(i + 1) * repeats]), key=lambda ct: ct[0])
                # a value clipped at its bounds costs as far as it was pushed beyond them
                cost += sum(abs(x * p[2] - c[p[0]]) / p[2] for p, x in zip(space, population[i]))
                costs.append(cost)
                print("gen %d cand %d cost %.3f: %s | %s" % (
                    gen, i, cost, text, " ".join("%s=%.6g" % (k, v) for k, v in c.items())),
                    flush=True)
                if cost < best[0]:
                    best = (cost, c)
                    with open(args.result, "w") as f:
                        f.write("\n".join(with_values(base, c)) + "\n")
                for j in range(repeats):
                    shutil.rmtree(os.path.join(args.work, "g%d-%d-%d" % (gen, i, j)), ignore_errors=True)
            status = cma.call("tell " + " ".join("%r" % c for c in costs), 1)[0]
            print("generation %d: %s; best so far %.3f: %s" % (
                gen, " ".join(status), best[0],
                " ".join("%s=%.6g" % (k, v) for k, v in best[1].items())), flush=True)
    finally:
        cma.close()
    return 0


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="command", required=True)
    for name in ("course", "start", "random", "optimise"):
        p = sub.add_parser(name)
        p.add_argument("--agent", required=True, type=os.path.abspath)
        p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)))
        p.add_argument("--type", type=int, default=0, choices=range(5))
        p.add_argument("--jobs", type=int, default=3)
        p.add_argument("--params", help="the engine's configuration file to walk with")
        p.add_argument("--work", default=None)
    sub.choices["course"].add_argument("--runs", type=int, default=10)
    sub.choices["start"].add_argument("--runs", type=int, default=10)
    r = sub.choices["random"]
    r.add_argument("--seeds", type=int, nargs="+", default=list(range(1, 9)))
    r.add_argument("--seconds", type=float, default=300.0)
    o = sub.choices["optimise"]
    o.add_argument("--asktell", required=True)
    o.add_argument("--generations", type=int, default=20)
    o.add_argument("--lambda", dest="lambda_", type=int, default=9)
    o.add_argument("--search", default=DEFAULT_SEARCH)
    o.add_argument("--trial", choices=("course", "forward"), default="forward")
    o.add_argument("--result", default=None)
    o.add_argument("--repeats", type=int, default=1,
                   help="trials per candidate; the worst one is its cost (default 1)")
    o.add_argument("--goal", action="append", default=[], metavar="LEG=VALUE",
                   help="another goal of a course leg (%s), such as sideways=0.26"
                        % ", ".join("%s %g" % kv for kv in GOALS.items()))
    args = ap.parse_args(argv)
    if getattr(args, "repeats", 1) < 1:
        ap.error("--repeats: at least 1 trial per candidate")
    for goal in getattr(args, "goal", []):
        leg, _, value = goal.partition("=")
        try:
            if leg not in GOALS:
                raise ValueError
            GOALS[leg] = float(value)
        except ValueError:
            ap.error("--goal %s: give LEG=VALUE with LEG one of %s" % (goal, ", ".join(GOALS)))
    args.agent = os.path.abspath(args.agent)
    args.source = os.path.abspath(args.source)
    if args.params:
        args.params = os.path.abspath(args.params)
    args.work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="walkopt-"))
    if args.command == "optimise" and not args.result:
        args.result = os.path.join(args.work, ENGINE_CFG)
    realcase.require_server()
    return {"course": course, "start": start, "random": random_walk, "optimise": optimise}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
