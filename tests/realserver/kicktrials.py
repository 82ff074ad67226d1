#!/usr/bin/env python3
"""Repeated kick trials in the real server, and the tuning of an in-walk kick file.

usage: kicktrials.py repeat CASE --trials N --agent BUILT_AGENT --source PROJECT_ROOT
                     --work SCRATCH [--robot-type T] [--jobs J] [--kick-file K]
                     [--jitter M] [--seed S]
       kicktrials.py tune [CASE] --template TEMPLATE --parameters TABLE.json
                     --optimiser CMAES_ASKTELL --generations G --agent ... --source ...
                     --work ... [--jobs J] [--spots S --jitter M] [--seed S]
                     [--robot-types T,T...]

repeat runs a kick case of cases.py N times, J runs side by side (default 3; each run is
a server and one player), and prints every trial's distance, how far off the kick
direction the ball went (in-walk and keyframe kicks) and lowest head height, then one line
"CASE: N trials, ball moved min A median B max C m, off the kick direction min D median E
max F degrees, K fell" (a trial whose head went below the fall height counts as fallen).
The sync-mode physics repeats itself run after run, so --jitter M moves the ball of
each trial by up to M m in x and y from the case's spot (the same spots for the same
--seed) to see how the kick copes with a ball that is not quite where it should be.
--kick-file replaces the case's kick file (Kicks/walkkick1.cfg for inwalk-kick,
walkkick3.cfg for inwalk-kick-strong) in a copy of the data with K, so that a candidate
kick can be tried without touching the checkout.

tune improves an in-walk kick with the CMA-ES (the build's cmaes_asktell): the
template is a kick file in which every number to tune is written {name}; the table gives,
per name, [start, step, low, high] (the optimiser works in steps around the start, and a
value is clamped to [low, high] before it is written). Every candidate is played in the
in-walk kick case (default inwalk-kick) with the ball on S spots (default 1: the case's
own; the sync-mode physics repeats itself run after run, so a kick tuned on one spot can
be one that only works there): the spots are drawn up to --jitter M off the case's spot,
anew for every generation and the same for all its candidates; with --robot-types the
spots take the listed robot types in turn, so that one kick file is tuned for all of
them (the kick files serve every robot type). A candidate's cost is the mean over its
spots of minus the distance, plus a penalty when the kicker fell, plus one per degree the
ball went off the kick direction beyond DIRECTION_FREE. Each generation prints its best
candidate and the optimiser's mean as filled-in kick files; nothing is written into the
project. The run folders stay under SCRATCH. The physics does not stop a kick that asks
the walking engine for joint angles beyond their limits (far draw-backs and swings do);
the table's bounds should keep to them, and the walking engine's closed-loop tests check a
kick file put in Kicks/.
"""
import argparse
import concurrent.futures
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "cases.py")
DATA_FOLDERS = ("config", "actions", "Kicks", "motions")
FALLEN_HEAD_Z = 0.25         # m, as in cases.py
FALL_PENALTY = 10.0          # m of distance a fall costs a candidate
# A kick that goes far but wide is of little use in play; within a few degrees the
# aim does not matter at the distances these kicks reach.
DIRECTION_FREE = 5.0         # degrees off the kick direction that cost nothing
DIRECTION_PENALTY = 0.1      # m of distance per degree beyond that
RESULT = re.compile(r"ball moved (\S+) m.*lowest head (\S+) m")
OFF_DIRECTION = re.compile(r"off the (?:kick|recorded) direction (\S+) degrees")
KICK_FILES = {"inwalk-kick": "walkkick1.cfg", "inwalk-kick-strong": "walkkick3.cfg"}


def data_copy(source, folder, kick_name=None, kick_text=None):
    """A source folder for cases.py: links to the project's data folders, with a
    copied Kicks/ whose file kick_name holds kick_text when given."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name in DATA_FOLDERS:
        if name == "Kicks" and kick_text is not None:
            shutil.copytree(os.path.join(source, name), os.path.join(folder, name))
            with open(os.path.join(folder, name, kick_name), "w") as f:
                f.write(kick_text)
        else:
            os.symlink(os.path.join(os.path.abspath(source), name), os.path.join(folder, name))
    return folder


def trial(args, case, source, work, ball_offset=(0.0, 0.0), robot_type=None):
    """One run of the case: (ball moved in m, lowest head in m, degrees off the kick
    direction), None for what was not measured."""
    done = subprocess.run([sys.executable, "-B", CASES, case, "--agent", args.agent,
                           "--source", source, "--work", work,
                           "--robot-type",
                           str(args.robot_type if robot_type is None else robot_type),
                           # fixed-point: argparse takes "-5e-04" for an option
                           "--ball-offset", "%.6f" % ball_offset[0], "%.6f" % ball_offset[1]],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    found = RESULT.search(done.stdout)
    if not found:
        return None, None, None
    off = OFF_DIRECTION.search(done.stdout)
    values = [None if v == "none" else float(v)
              for v in found.groups() + (off.group(1) if off else "none",)]
    return tuple(values)


def fell(head):
    return head is None or head < FALLEN_HEAD_Z


def ball_offsets(spots, jitter, count):
    return [(spots.uniform(-jitter, jitter), spots.uniform(-jitter, jitter)) for _ in range(count)]


def spread(values, unit):
    if not values:
        return "none measured"
    return "min %.3f median %.3f max %.3f %s" % (min(values), statistics.median(values),
                                                 max(values), unit)


def repeat(args):
    source = args.source
    if args.kick_file:
        if args.case not in KICK_FILES:
            sys.exit("--kick-file: %s plays no kick file" % args.case)
        with open(args.kick_file) as f:
            source = data_copy(args.source, os.path.join(args.work, "source"),
                               KICK_FILES[args.case], f.read())
    # The same seed gives the same ball spots, so that two kicks meet the same trials.
    offsets = ball_offsets(random.Random(args.seed), args.jitter, args.trials)
    jobs = [(os.path.join(args.work, "trial-%d" % i), offsets[i]) for i in range(args.trials)]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda job: trial(args, args.case, source, *job), jobs))
    for i, (distance, head, off) in enumerate(results):
        print("trial %d: ball %+.4f %+.4f m off its spot, moved %s m, %s degrees off the kick "
              "direction, lowest head %s m"
              % (i, offsets[i][0], offsets[i][1], distance, off, head))
    measured = [r for r in results if r[0] is not None and r[1] is not None]
    if not measured:
        print("%s: no trial was measured" % args.case)
        return 1
    falls = sum(1 for _, head, _ in measured if fell(head))
    print("%s: %d trials, ball moved %s, off the kick direction %s, %d fell, %d not measured"
          % (args.case, len(measured), spread([d for d, _, _ in measured], "m"),
             spread([off for _, _, off in measured if off is not None], "degrees"), falls,
             len(results) - len(measured)))
    return 0


def fill(template, table, x):
    """The kick file of the optimiser's point x (steps around the start)."""
    values = {}
    for (name, (start, step, low, high)), xi in zip(table, x):
        value = min(high, max(low, start + step * xi))
        # The kick reader takes "( -v )" for a negative number after the first
        # argument of a line, and no exponent ("%g" writes 3e-05).
        text = ("%.4f" % value).rstrip("0").rstrip(".")
        values[name] = "( %s )" % text if value < 0 else text
    return template.format(**values)


def spot_cost(distance, head, off):
    """What one play of a candidate costs (m, lower is better)."""
    cost = -(distance or 0.0) + (FALL_PENALTY if fell(head) else 0.0)
    if off is None:
        return cost + FALL_PENALTY
    return cost + DIRECTION_PENALTY * max(0.0, off - DIRECTION_FREE)


def tune(args):
    if args.case not in KICK_FILES:
        sys.exit("tune: %s plays no kick file" % args.case)
    spots = random.Random(args.seed)
    with open(args.template) as f:
        template = f.read()
    with open(args.parameters) as f:
        table = sorted(json.load(f).items())
    dim = len(table)
    # the CMA-ES's usual population for the dimension
    population = 4 + int(3 * math.log(dim))
    optimiser = subprocess.Popen([args.optimiser, "--lambda", str(population),
                                  "--start"] + ["0"] * dim + ["--steps"] + ["1"] * dim,
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 universal_newlines=True)

    def ask(command, lines=1):
        optimiser.stdin.write(command + "\n")
        optimiser.stdin.flush()
        answer = [optimiser.stdout.readline().split() for _ in range(lines)]
        if any(not words or words[0] == "error:" for words in answer):
            raise RuntimeError("the optimiser answered %r to %r" % (answer, command[:60]))
        return answer

    types = ([int(t) for t in args.robot_types.split(",")] if args.robot_types
             else [args.robot_type])

    def play(job):
        index, spot, offset, x = job
        folder = os.path.join(args.work, "candidate-%d-%d" % (index, spot))
        source = data_copy(args.source, folder, KICK_FILES[args.case], fill(template, table, x))
        return trial(args, args.case, source, os.path.join(folder, "run"), offset,
                     types[spot % len(types)])

    for generation in range(args.generations):
        candidates = [[float(v) for v in words] for words in ask("ask", population)]
        offsets = ball_offsets(spots, args.jitter, max(1, args.spots))
        jobs = [(i, j, offset, x) for i, x in enumerate(candidates)
                for j, offset in enumerate(offsets)]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            plays = list(pool.map(play, jobs))
        per_candidate = [plays[i * len(offsets):(i + 1) * len(offsets)]
                         for i in range(len(candidates))]
        costs = [statistics.mean(spot_cost(*p) for p in ps) for ps in per_candidate]
        ask("tell " + " ".join("%.6g" % c for c in costs))
        best_ever = ask("best")[0]
        mean = [float(v) for v in ask("mean")[0]]
        best = min(range(len(costs)), key=lambda i: costs[i])
        print("generation %d: best of the generation cost %.3f (%s), best ever cost %.3f"
              % (generation, costs[best],
                 ", ".join("%s m, head %s m, %s degrees off" % p for p in per_candidate[best]),
                 float(best_ever[0])))
        print("--- best of the generation\n%s--- best ever\n%s--- mean\n%s"
              % (fill(template, table, candidates[best]),
                 fill(template, table, [float(v) for v in best_ever[1:]]),
                 fill(template, table, mean)), flush=True)
    optimiser.stdin.close()
    optimiser.wait()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["repeat", "tune"])
    parser.add_argument("case", nargs="?", default="inwalk-kick")
    parser.add_argument("--agent", required=True, type=os.path.abspath)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--robot-type", type=int, default=0)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--trials", type=int, default=20)
    parser.add_argument("--kick-file")
    parser.add_argument("--jitter", type=float, default=0.0,
                        help="m: each trial moves the ball by up to this in x and y (uniform)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--template")
    parser.add_argument("--parameters")
    parser.add_argument("--optimiser")
    parser.add_argument("--generations", type=int, default=20)
    parser.add_argument("--spots", type=int, default=1,
                        help="tune: ball spots each candidate is played on (drawn within --jitter)")
    parser.add_argument("--robot-types",
                        help="tune: robot types the spots take in turn, e.g. 0,4 "
                             "(default --robot-type)")
    args = parser.parse_args()
    args.agent = os.path.abspath(args.agent)
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    if args.mode == "tune" and not (args.template and args.parameters and args.optimiser):
        parser.error("tune needs --template, --parameters and --optimiser")
    return repeat(args) if args.mode == "repeat" else tune(args)


if __name__ == "__main__":
    sys.exit(main())
