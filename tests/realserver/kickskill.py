#!/usr/bin/env python3
"""The kick skill's own trial modules in the real server: SkillKickPSO tunes a kick's
parameters, RepeatKick kicks again and again (KickLog prints each speed kick 5).

usage: kickskill.py pso KICK_TYPE --seconds S --agent BUILT_AGENT --source PROJECT_ROOT
                  --work SCRATCH [--robot-type T] [--set KEY=VALUE ...]
       kickskill.py repeat KICK --seconds S --agent ... --source ... --work ...
                  [--robot-type T] [--kick-speed V] [--record KEY=VALUE ...]

Both run one player for S simulation seconds (sync mode, no real-time pacing) with
the harness's ground truth in its perceptions (--agent-groundtruth, read with
Parser.parseGroundtruth=1) and its monitor connection relayed to the server
(--agent-monitor), through which the modules place robot and ball. The player takes
its pose and the ball from that ground truth (GroundtruthModule): the modules wait
for the ball to be near the field's origin by the player's own ball model, and a
robot placed facing away from the ball would otherwise never see it there.

pso: SkillKickPSO as the provider of SkillRequest, BeamRequest and
SkillKickParameters, with kickType KICK_TYPE and the keys given by --set written into
the run's config/SkillKickPSO.cfg (populationSize, minKicksPerParticle,
maxKicksPerParticle, kicksForFinalEvaluation, iterationsBeforeStop, ...); the module
ends the player itself when it is done, else the run ends after S seconds. It prints the
module's result lines (the stored, candidate, mean and best parameters and their
fitness) and its experiment log; when the module found better parameters it wrote
them into the run's copy of config/SkillKickParameters.<type>.cfg, which is printed
too. Nothing is written into the project. The ground truth puts the robot at its torso,
so the ball spots found here are measured from the torso; in play the skill measures
from the point between the feet, realcase.FEET_AHEAD_OF_TORSO further forward: take
that from foot.x before shipping a record.

repeat: RepeatKick as the provider of SkillRequest and BeamRequest, KickLog added,
every kick of the kick skill's kind 3 (kicks 2 to 9) switched off in the run's copy of
the kick records but KICK, whose shipped record --record changes key by key (keys of
its record without the "kick<n>_" prefix, e.g. foot.x=0.15; the other keys keep their
values). Each trial lays the ball at the origin; the ball's rest place before the next
placement is the trial's result, printed as distance and direction from the origin with
the ball's top speed; the trials whose ball went faster than --kick-speed-min count as
kicks (a trial that ends without a kick leaves the ball where the approach pushed it),
and the kicker's lowest head height is printed with them.
"""
import argparse
import math
import os
import shutil
import statistics
import sys

import patch_modules
import realcase

FALLEN_HEAD_Z = 0.25        # m, as in cases.py
GROUND_TRUTH = ["GroundtruthModule:RobotPose", "GroundtruthModule:BallPos"]
KICK_OFF = [(1.0, "(playMode KickOff_Left)"), (1.1, "(playMode PlayOn)")]
SPEED_KICKS = range(2, 10)   # the kick skill's kind 3
PLACED = 0.01                # m from the origin: the ball has just been laid there
AWAY = 0.02                  # m from the origin: the ball had left it
KICK_SPEED_MIN = 0.8         # m/s: a trial whose ball never went faster was a push, not a kick


def data_copy(args, folder):
    """A source folder for the run: links to actions/, Kicks/, motions/ and a copy of config/."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name in ("actions", "Kicks", "motions"):
        os.symlink(os.path.join(os.path.abspath(args.source), name), os.path.join(folder, name))
    shutil.copytree(os.path.join(args.source, "config"), os.path.join(folder, "config"))
    return folder


def kick_records_path(folder, robot_type):
    return os.path.join(folder, "config", "SkillKickParameters.%d.cfg" % robot_type)


def run_modules(args, source, select):
    return realcase.run(argparse.Namespace(agent=args.agent, source=source, work=args.work,
                                           robot_type=args.robot_type),
                        args.seconds, select=select + GROUND_TRUTH, trainer=KICK_OFF,
                        agent_options=["Parser.parseGroundtruth=1"],
                        harness_options=["--agent-groundtruth", "--agent-monitor"])


def pso(args):
    source = data_copy(args, os.path.join(args.work, "source"))
    with open(os.path.join(source, "config", "SkillKickPSO.cfg"), "w") as f:
        f.write("kickType=%d\n" % args.kick)
        for setting in args.set:
            f.write(setting + "\n")
    run = run_modules(args, source, ["SkillKickPSO:SkillRequest", "SkillKickPSO:BeamRequest",
                                     "SkillKickPSO:SkillKickParameters"])
    play = os.path.join(args.work, "play")
    with open(os.path.join(run.out, "agent-0.out"), encoding="latin-1") as f:
        for line in f:
            if line.startswith("[SkillKickPSO]") or line.startswith("fitness:"):
                sys.stdout.write(line)
    for name in sorted(os.listdir(play)):
        if name.startswith("kickopt_") or name == "learn_kick_results.log":
            with open(os.path.join(play, name), encoding="latin-1") as f:
                sys.stdout.write("--- %s\n%s" % (name, f.read()))
    if os.path.exists(os.path.join(play, "learn_kick_results.log")):
        with open(kick_records_path(play, args.robot_type)) as f:
            sys.stdout.write("--- the run's kick records\n" + f.read())
    # SkillKickPSO ends the program itself (status 0) once it has measured its best.
    problems = [p for p in run.problems()
                if not (p.endswith("(agents-exited)") or "exited early True (status 0)" in p)]
    for problem in problems:
        print("problem: %s" % problem)
    return 1 if problems else 0


def switch_records(path, kick, record):
    """Only `kick` of the speed-kick kind stays on; the given record values replace those
    keys of its record, the others stay as shipped."""
    replaced = {"kick%d_%s" % (kick, r.split("=", 1)[0]) for r in record}
    with open(path) as f:
        lines = [l for l in f.read().splitlines()
                 if not any(l.startswith("kick%d_enabled=" % k) for k in SPEED_KICKS)
                 and l.split("=", 1)[0] not in replaced]
    lines += ["kick%d_enabled=%d" % (k, k == kick) for k in SPEED_KICKS]
    lines += ["kick%d_%s" % (kick, r) for r in record]
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


class Trial:
    """One trial: when its ball was laid (s, run clock), when the next one was, where the
    ball rested before that (x, y; from the origin, where it was laid) and its top speed
    (m/s) on the way there."""

    def __init__(self, start, end, rest, top):
        self.start, self.end, self.rest, self.top = start, end, rest, top

    @property
    def distance(self):
        return math.hypot(*self.rest)

    @property
    def direction(self):
        """Degrees, left +, from the origin."""
        return math.degrees(math.atan2(self.rest[1], self.rest[0]))


def trial_results(track):
    """The trials that ended with the ball laid again (the first one starts with the run:
    the ball lies at the origin from the kick-off)."""
    results, previous, top = [], None, 0.0
    start = track.samples[0].t if track.samples else 0.0
    for s in track.samples:
        if s.ball and previous and previous.ball:
            if math.hypot(*s.ball[:2]) < PLACED and math.hypot(*previous.ball[:2]) > AWAY:
                results.append(Trial(start, s.t, previous.ball[:2], top))
                start, top = s.t, 0.0
            elif s.t > previous.t:
                top = max(top, math.hypot(s.ball[0] - previous.ball[0], s.ball[1] - previous.ball[1])
                          / (s.t - previous.t))
        previous = s
    return results


def summary(label, distances):
    if not distances:
        return "%s: none" % label
    return "%s: %d, ball moved min %.3f median %.3f max %.3f m" % (
        label, len(distances), min(distances), statistics.median(distances), max(distances))


def run_repeat(args, kick, record=(), kick_speed=100.0):
    """RepeatKick with only `kick` of the kick skill's kind 3 on: the run and its trials."""
    source = data_copy(args, os.path.join(args.work, "source"))
    switch_records(kick_records_path(source, args.robot_type), kick, record)
    with open(os.path.join(source, "config", "RepeatKick.cfg"), "w") as f:
        f.write("kickSpeed=%g\n" % kick_speed)
    patch_modules.main(os.path.join(source, "config", "modules.cfg"), ["add:KickLog"])
    run = run_modules(args, source, ["RepeatKick:SkillRequest", "RepeatKick:BeamRequest"])
    return run, trial_results(run.track)


def repeat(args):
    run, results = run_repeat(args, args.kick, args.record, args.kick_speed)
    for trial in results:
        print("ball rested %.3f m from the origin, at %.0f degrees; top speed %.2f m/s"
              % (trial.distance, trial.direction, trial.top))
    distances = [trial.distance for trial in results]
    kicked = [trial.distance for trial in results if trial.top >= args.kick_speed_min]
    lowest = min((s.z for s in run.track.samples if s.t > KICK_OFF[-1][0] + 5.0), default=None)
    print("kick %d: %s; %s; lowest head %s m%s"
          % (args.kick, summary("trials", distances),
             summary("of them kicked (ball faster than %g m/s)" % args.kick_speed_min, kicked),
             lowest, " (fell)" if lowest is None or lowest < FALLEN_HEAD_Z else ""))
    for problem in run.problems():
        print("problem: %s" % problem)
    return 1 if run.problems() or not distances else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["pso", "repeat"])
    parser.add_argument("kick", type=int, help="pso: SkillKickPSO's kickType; repeat: the kick number")
    parser.add_argument("--seconds", type=float, required=True)
    parser.add_argument("--agent", required=True, type=os.path.abspath)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--robot-type", type=int, default=0)
    parser.add_argument("--set", action="append", default=[], metavar="KEY=VALUE")
    parser.add_argument("--kick-speed", type=float, default=100.0,
                        help="RepeatKick's kickSpeed (rad/s; the simulator caps joints at 6.14)")
    parser.add_argument("--record", action="append", default=[], metavar="KEY=VALUE")
    parser.add_argument("--kick-speed-min", type=float, default=KICK_SPEED_MIN,
                        help="m/s: a trial whose ball never went faster was a push, not a kick")
    args = parser.parse_args()
    args.agent = os.path.abspath(args.agent)
    args.work = os.path.abspath(args.work)
    realcase.require_server()
    return pso(args) if args.mode == "pso" else repeat(args)


if __name__ == "__main__":
    sys.exit(main())
