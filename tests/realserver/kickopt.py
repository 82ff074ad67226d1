#!/usr/bin/env python3
"""Measuring and tuning the keyframe kicks against the real simulation server.

usage:
  kickopt.py measure  --agent AGENT [--source ROOT] --motion M [--type T] [--action FILE]
                      [--ball X Y] [--trials N] [--per-run K] [--jobs J] [--work DIR] [--spread]
                      [--offsets DX:DY,...]
  kickopt.py optimise --agent AGENT [--source ROOT] --motion M [--type T] [--action FILE]
                      --asktell PROGRAM [--generations G] [--lambda L] [--kicks K]
                      [--evaluator harness|actionopt] [--params SPEC] [--ties SPEC]
                      [--step S] [--jobs J] [--work DIR] [--result FILE]
                      [--offsets DX:DY,...]
  kickopt.py mirror   RIGHT_FILE LEFT_FILE
  kickopt.py actionopt --agent AGENT [--source ROOT] --action FILE [--type T] [--reps R]

measure: plays the kick (MotionId M: 10 KICK_RIGHT, 11 KICK_LEFT, 12 KICK_RIGHT_6M,
  13 KICK_LEFT_6M; 2 and 3 the keyframe kicks of module Kick2, which start from the
  posture last asked for: here the keyframe stand, from which they send the ball medians
  of 0.1 to 1.7 m, where from the kick skill's walk stand they carry 3 m and more, so
  measure those through the kick skill, kickskill.py repeat) N times with the ball
  where the kick skill lays it (kickM_foot.x/.y of config/SkillKickParameters.T.cfg, or
  --ball; --spread: around it, at --offsets) and prints per trial the distance (m), the direction
  (degrees off the way the robot faces, left +), the lowest head height after the
  request and the highest the ball's centre rose (0.04 m at rest), then
  min/median/max. A kick whose kicker's head went below 0.45 m counts as 0 m. The
  action file (default: the shipped one) is played as the file the special
  actions read for that kick and robot type; K trials share one server run (the robot
  and the ball are placed anew before each), at most J runs go side by side.

optimise: the project's CMA-ES (the ask/tell program built from tools/cmaes_asktell)
  searches a reduced vector of the action: angles of the kicking leg (or "support."
  ones of the other leg, "arm." and "support.arm." ones of the arms) and durations of
  chosen keyframes (--params "KEYFRAME:JOINT,...", JOINT a joint name or "ms"), plus, judged by the harness,
  the ball's spot. Every candidate is brought within the joints' stops and motor
  speed and its durations half way between multiples of the 20 ms cycle before it
  plays. Each candidate plays K kicks in one run, the ball around its spot; the cost
  is the negated mean distance with penalties for falls and for the spread and offset
  of the direction (with --evaluator actionopt: from the SpecialActionOpt result line,
  right-foot kicks only). The best action so far is written to --result.

mirror: writes the left kick that mirrors a right one (legs and arms swapped, rolls
  and the arms' yaws negated).

actionopt: measures the action with the agent's own keyframe-motion optimiser module
  (SpecialActionOpt: it places robot and ball through its monitor connection and judges
  by the ground truth relayed into its perceptions) and prints its result line.

Runs use sync mode without real-time pacing and stay in the scratch folder (--work,
default a fresh folder under /tmp); every run stops by itself.
"""
import argparse
import concurrent.futures
import math
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "realserver.py")
sys.path.insert(0, HERE)
import patch_modules  # noqa: E402
import realcase  # noqa: E402

DATA_FOLDERS = ("config", "actions", "Kicks", "motions")
VALUES_PER_KEYFRAME = 21          # 20 joint angles (degrees), then the duration (ms)
LEG_JOINTS = ("hipYawPitch", "hipRoll", "hipPitch", "knee", "anklePitch", "ankleRoll")
ARM_JOINTS = ("shoulderPitch", "shoulderRoll", "elbowYaw", "elbowRoll")
LEFT_LEG, RIGHT_LEG, LEFT_ARM, RIGHT_ARM = 0, 6, 12, 16
DURATION = 20
MOTION_STAND = 15
ACTION_FILES = {10: "kick_right.act", 11: "kick_left.act",
                12: "kick_right_6m.act", 13: "kick_left_6m.act"}
LEFT_FOOT_KICKS = (11, 13)
KICK2_MOTIONS = (2, 3)            # the keyframe kicks of module Kick2 (left, right foot): code, no file
KICK2_DURATION = 3.2              # s, at least as long as either of them
# s a kick 2 or 3 stays asked for: it goes on by itself once started, and the motion number
# is also the speed kick's slot, whose joint speeds override the whole body while it is asked
# for. Asked for 1 s the kicker fell in every one of 21 kicks, for 0.4 s in 13 to 18 of 20
# (robot types 0 and 4); for 0.06 s, a few cycles as from the kick skill, it stood in 78
# of 80.
KICK2_REQUEST_FOR = 0.06

HOME_X, HOME_Y = -5.0, 0.0       # the robot faces +x (trainer angle -90)
BALL_RADIUS = 0.042
STANDING_HEAD_Z = 0.45           # m: a kicker whose head goes lower has fallen or nearly so
PLACE_AT, BALL_AT, KICK_AT = 0.0, 1.5, 2.0   # s after a trial's start
ROLL_TIME = 5.0                  # s after the kick's last keyframe: the ball has come to rest
STAND_REQUEST_AFTER = 1.0        # s: the kick goes on once started; the request then turns to stand
WALL_PER_SIM_SECOND = 3.0
WALL_START = 60.0


class Action:
    """A special-action file: keyframes of 21 numbers with the comment lines before each."""

    def __init__(self, keyframes, comments, trailer=""):
        self.keyframes, self.comments, self.trailer = keyframes, comments, trailer

    @staticmethod
    def read(path):
        numbers, comments, keyframes, pending = [], [], [], []
        with open(path) as f:
            for line in f:
                text, hashmark, rest = line.partition("#")
                if not text.strip():
                    if hashmark or not numbers:
                        pending.append(line.rstrip("\n"))
                    continue
                if not numbers:
                    comments.append(pending)
                    pending = []
                numbers += [float(v) for v in text.split()]
                while len(numbers) >= VALUES_PER_KEYFRAME:
                    keyframes.append(numbers[:VALUES_PER_KEYFRAME])
                    numbers = numbers[VALUES_PER_KEYFRAME:]
                    if numbers:
                        comments.append([])
        if numbers:
            raise ValueError("%s: %d values after the last whole keyframe" % (path, len(numbers)))
        return Action(keyframes, comments, "\n".join(pending))

    def text(self):
        out = []
        for comment, frame in zip(self.comments, self.keyframes):
            out += comment
            groups = (frame[0:6], frame[6:12], frame[12:16], frame[16:20])
            out.append("  ".join(" ".join(number(v) for v in g) for g in groups)
                       + "  %d" % max(0, round(frame[DURATION])))
        return "\n".join(out) + "\n" + (self.trailer + "\n" if self.trailer.strip() else "")

    def write(self, path):
        with open(path, "w") as f:
            f.write(self.text())

    def duration(self):
        return sum(max(0.0, f[DURATION]) for f in self.keyframes) / 1000.0

    def mirrored(self):
        """The same motion with the other foot: legs and arms swap sides, rolls and the
        arms' yaws and rolls change sign (hip yaw-pitch axes are mirror images already)."""
        frames = []
        for f in self.keyframes:
            m = list(f)
            for a, b in ((LEFT_LEG, RIGHT_LEG), (RIGHT_LEG, LEFT_LEG)):
                m[b:b + 6] = f[a:a + 6]
                m[b + 1], m[b + 5] = -f[a + 1], -f[a + 5]
            for a, b in ((LEFT_ARM, RIGHT_ARM), (RIGHT_ARM, LEFT_ARM)):
                m[b:b + 4] = [f[a], -f[a + 1], -f[a + 2], -f[a + 3]]
            frames.append([v + 0.0 for v in m])  # no "-0"
        swap = {"right": "left", "left": "right", "Right": "Left", "Left": "Right"}
        # The column legend names the columns, which keep their order.
        comments = [[line if "hipYawPitch" in line or "shoulderPitch" in line else
                     re.sub(r"\b(right|left|Right|Left)\b", lambda w: swap[w.group(0)], line)
                     for line in c] for c in self.comments]
        return Action(frames, comments, self.trailer)



def run_player(work, agent, robot_type, seconds, settings, harness_options, trainer=(), debug=()):
    """One player run from its folder `work` through the harness for `seconds` of
    simulation time (sync mode, no real-time pacing), with more "-c" settings and
    harness options; the run's log folder."""
    out = os.path.join(work, "run")
    if os.path.exists(out):
        shutil.rmtree(out)
    command = ("cd %s && exec %s -c SimSparkConnection.ip=127.0.0.1 -c SimSparkConnection.port={port} "
               "-c SimSparkConnection.unum={unum} -c SimSparkConnection.teamname={team} "
               "-c SimSparkConnection.robotType=%d" % (shlex.quote(work), shlex.quote(agent), robot_type))
    command += "".join(" -c " + shlex.quote(setting) for setting in settings)
    argv = [sys.executable, HARNESS, "--agent", command, "--agents", "1", "--teams", "Veltrunes",
            "--seconds", "%g" % seconds, "--wall-limit", "%g" % (seconds * WALL_PER_SIM_SECOND + WALL_START),
            "--sync", "--fast", "--out", out] + list(harness_options)
    argv += sum([["--trainer", "%g:%s" % c] for c in trainer], [])
    argv += sum([["--debug", "%g:%s" % c] for c in debug], [])
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return out

def number(v):
    v = round(v, 1)
    return ("%d" % v if v == int(v) else "%.1f" % v).replace("-0.0", "0")


class Trial:
    """peak: the highest the ball's centre rose after the kick (m). A ball in the air
    slows far less than one rolling on the ground, so of two kicks at the same speed the
    lifted one carries further."""

    def __init__(self, distance, direction, lowest_head, peak=None):
        self.distance, self.direction, self.lowest_head = distance, direction, lowest_head
        self.peak = peak

    @property
    def stood(self):
        return self.lowest_head is not None and self.lowest_head >= STANDING_HEAD_Z

    def __str__(self):
        return "%.2f m, %+.1f degrees, lowest head %.2f m, ball up to %.2f m%s" % (
            self.distance, self.direction, self.lowest_head or 0.0, self.peak or 0.0,
            "" if self.stood else " (fell)")


def read_samples(out):
    """(t, head z, ball x, ball y, ball z) of the ground-truth log on the run clock."""
    import json
    with open(os.path.join(out, "summary.json")) as f:
        t0 = json.load(f)["run"]["clock_start_sim_time"]
    samples = []
    path = os.path.join(out, "groundtruth-0.log")
    if t0 is None or not os.path.exists(path):
        return samples
    with open(path, encoding="latin-1") as f:
        for line in f:
            w = line.replace("(", " ").replace(")", " ").split()
            if "now" in w and "mypos" in w and "ballpos" in w:
                i, j, k = w.index("now"), w.index("mypos"), w.index("ballpos")
                samples.append((float(w[i + 1]) - t0, float(w[j + 3]),
                                float(w[k + 1]), float(w[k + 2]), float(w[k + 3])))
    return samples


# Ball offsets (m) from the kick's spot, kick after kick, when a candidate is to work
# where the kick skill really leaves the ball (within about 1.5 cm of its spot).
BALL_OFFSETS = [(0.0, 0.0), (0.012, -0.008), (-0.012, 0.008), (0.0, 0.012), (0.0, -0.012)]


def fresh_data(source, work, action=None, action_file=None, robot_type=0):
    """Fresh copies of the project's data folders in `work`; `action`, if given, is
    written as the special-action file `action_file` that robot type reads."""
    os.makedirs(work, exist_ok=True)
    for name in DATA_FOLDERS:
        target = os.path.join(work, name)
        if os.path.exists(target):
            shutil.rmtree(target)
        shutil.copytree(os.path.join(source, name), target)
    if action is not None:
        name = action_file + ("" if robot_type == 0 else ".%d" % robot_type)
        action.write(os.path.join(work, "actions", name))


def play(agent, source, work, robot_type, motion, action, ball, kicks, spread=False, offsets=None):
    """One server run with `kicks` trials of the kick; returns the trials (None for a
    trial that could not be judged) and the run folder. spread: the ball goes to the
    offsets (default BALL_OFFSETS) around its spot in turn instead of onto the spot
    every time."""
    offsets = offsets or BALL_OFFSETS
    fresh_data(source, work, action, ACTION_FILES.get(motion), robot_type)
    if action is not None:
        duration = action.duration()
    elif motion in ACTION_FILES:
        duration = Action.read(os.path.join(work, "actions", ACTION_FILES[motion])).duration()
    else:
        duration = KICK2_DURATION
    patch_modules.main(os.path.join(work, "config", "modules.cfg"),
                       ["select:Test:MotionRequest", "add:DebugModule"])
    period = KICK_AT + duration + ROLL_TIME
    trainer = [(0.2, "(playMode KickOff_Left)"), (0.3, "(playMode PlayOn)")]
    debug = []
    for i in range(kicks):
        s = 0.5 + i * period
        dx, dy = offsets[i % len(offsets)] if spread else (0.0, 0.0)
        bx, by = HOME_X + ball[0] + dx, HOME_Y + ball[1] + dy
        trainer += [(s + PLACE_AT, "(agent (unum 1) (team Left) (move %g %g 0.4 -90))" % (HOME_X, HOME_Y)),
                    (s + BALL_AT, "(ball (pos %g %g %g) (vel 0 0 0))" % (bx, by, BALL_RADIUS))]
        debug += [(s + KICK_AT, "setfield representation:MotionRequest motionInt=%d" % motion),
                  (s + KICK_AT + (KICK2_REQUEST_FOR if motion in KICK2_MOTIONS else STAND_REQUEST_AFTER),
                   "setfield representation:MotionRequest motionInt=%d" % MOTION_STAND)]
    seconds = 0.5 + kicks * period
    out = run_player(work, agent, robot_type, seconds, ["DebugModule.port=0"],
                     ["--groundtruth", "--debug-port", "0"], trainer, debug)
    trials = []
    try:
        samples = read_samples(out)
    except (OSError, ValueError):
        samples = []
    for i in range(kicks):
        s = 0.5 + i * period
        before = [p for p in samples if s + BALL_AT + 0.2 <= p[0] <= s + KICK_AT]
        after = [p for p in samples if s + KICK_AT <= p[0] <= s + period - 0.05]
        if not before or not after:
            trials.append(None)
            continue
        dx, dy = after[-1][2] - before[-1][2], after[-1][3] - before[-1][3]
        trials.append(Trial(math.hypot(dx, dy), math.degrees(math.atan2(dy, dx)),
                            min(p[1] for p in after), max(p[4] for p in after)))
    return trials, out


def run_batches(args, action, ball, batches, label):
    """Runs the batches (numbers of kicks) side by side, at most args.jobs at once."""
    base = args.work or tempfile.mkdtemp(prefix="kickopt-")
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(play, args.agent, args.source, os.path.join(base, "%s-%d" % (label, i)),
                               args.type, args.motion, action, ball, k, args.spread or bool(args.offsets),
                               args.offsets)
                   for i, k in enumerate(batches)]
        return [f.result() for f in futures]


def summary(values):
    if not values:
        return "none"
    return "min %.2f median %.2f max %.2f" % (min(values), statistics.median(values), max(values))


def measure(args):
    action = Action.read(args.action) if args.action else None
    ball = tuple(args.ball) if args.ball else realcase.kick_record_ball(args.source, args.type, args.motion)
    batches = [args.per_run] * (args.trials // args.per_run)
    if args.trials % args.per_run:
        batches.append(args.trials % args.per_run)
    trials = []
    for result, out in run_batches(args, action, ball, batches, "measure"):
        for t in result:
            print(("  " + str(t)) if t else "  not judged (see %s)" % out)
            trials.append(t)
    judged = [t for t in trials if t]
    stood = [t for t in judged if t.stood]
    # A fall is a failed trial: it counts as a kick of 0 m.
    distances = [t.distance if t.stood else 0.0 for t in judged]
    print("kick %d, robot type %d, ball at (%.3f, %.3f): %d trials, %d judged, %d stood" % (
        args.motion, args.type, ball[0], ball[1], len(trials), len(judged), len(stood)))
    print("  distance (m): %s" % summary(distances))
    print("  direction (degrees): %s" % summary([t.direction for t in stood]))
    print("  ball's peak (m): %s" % summary([t.peak for t in stood]))
    return 0 if judged else 1


# ------------------------------------------------------------------ optimisation
DEFAULT_PARAMS = ("3:hipPitch,3:knee,3:anklePitch,3:ms,4:hipPitch,4:knee,4:anklePitch,4:ms,"
                  "5:hipPitch,5:knee,5:anklePitch,5:ms,6:ms")
DEFAULT_TIES = "6=5"       # the keyframe after the kick holds the kick's leg angles
ANGLE_STEP, DURATION_STEP, BALL_STEP = 6.0, 30.0, 0.02
FALL_COST = 6.0            # m of distance a fall is worth
DIRECTION_COST = 0.08      # m per degree of spread or of offset from straight ahead


# Joint stops of the simulated Nao in the action files' order (degrees: legs, then arms) and the
# motors' top speed: a shipped action keeps within both (KeyframeActionFilesTest), so every
# candidate is brought within them before it is measured.
LEG_STOPS = [(-90, 1), (-25, 45), (-25, 100), (-130, 1), (-45, 75), (-45, 25),
             (-90, 1), (-45, 25), (-25, 100), (-130, 1), (-45, 75), (-25, 45)]
ARM_STOPS = [(-120, 120), (-1, 95), (-120, 120), (-90, 1), (-120, 120), (-95, 1), (-120, 120), (-1, 90)]
MOTOR_SPEED = math.degrees(6.1395)   # deg/s


def within_motors(action):
    """The action with every angle within its joint's stops and every keyframe long enough
    that no joint is asked to move faster than the motors turn."""
    stops = LEG_STOPS + ARM_STOPS
    frames = [[min(max(v, lo), hi) for v, (lo, hi) in zip(f[:DURATION], stops)] + [f[DURATION]]
              for f in action.keyframes]
    for k in range(1, len(frames)):
        need = max(abs(a - b) for a, b in zip(frames[k][:DURATION], frames[k - 1][:DURATION]))
        need = need / MOTOR_SPEED * 1000.0
        if frames[k][DURATION] < need:
            frames[k][DURATION] = snap_duration(need + 20.0)
    return Action(frames, action.comments, action.trailer)


def snap_duration(ms):
    """A keyframe duration half way between two multiples of the 20 ms cycle. The player
    reaches a keyframe in the first cycle at or after its duration, and the cycle's
    millisecond clock is the server's time truncated, a millisecond early now and then:
    a duration on a multiple of 20 ms lasts one cycle more or less from kick to kick,
    and a kick tuned on that edge (72 ms of swing, say) hits the ball in two ways."""
    return max(10, 20 * int(max(0.0, ms) // 20) + 10)


def parse_offsets(spec):
    """[(dx, dy)] of "DX:DY,..." (m)."""
    try:
        offsets = [tuple(float(v) for v in item.split(":")) for item in spec.split(",")]
    except ValueError:
        offsets = None
    if not offsets or any(len(o) != 2 for o in offsets):
        raise argparse.ArgumentTypeError("offsets are DX:DY,... in metres, not %r" % spec)
    return offsets


def parse_params(spec, kicking_leg):
    """(keyframe, value index) pairs of "KEYFRAME:JOINT" items: a leg joint of the kicking
    leg, "support.JOINT" of the other leg, "arm.JOINT" of the arm on the kicking side,
    "support.arm.JOINT" of the other arm, or "ms" for the keyframe's duration."""
    right = kicking_leg == RIGHT_LEG
    limbs = {("", LEG_JOINTS): kicking_leg, ("support.", LEG_JOINTS): LEFT_LEG if right else RIGHT_LEG,
             ("arm.", ARM_JOINTS): RIGHT_ARM if right else LEFT_ARM,
             ("support.arm.", ARM_JOINTS): LEFT_ARM if right else RIGHT_ARM}
    params = []
    for item in spec.split(","):
        frame, _, joint = item.partition(":")
        if joint == "ms":
            index = DURATION
        else:
            # the longest prefix that fits: "support.arm." before "support." before none
            prefix, names = max((key for key in limbs if joint.startswith(key[0])), key=lambda k: len(k[0]))
            index = limbs[(prefix, names)] + names.index(joint[len(prefix):])
        params.append((int(frame), index))
    return params


class AskTell:
    """The project's CMA-ES over a pipe (tools/cmaes_asktell)."""

    def __init__(self, program, start, steps, lam):
        argv = [program, "--lambda", str(lam), "--start"] + ["%r" % v for v in start] + \
               ["--steps"] + ["%r" % v for v in steps]
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     universal_newlines=True)

    def call(self, line, answers):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return [self.proc.stdout.readline().split() for _ in range(answers)]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def search(cma, lam, generations, candidate_of, measure_all, new_best):
    """The ask/tell loop of an optimiser: every generation asks `lam` vectors of the
    CMA-ES, candidate_of(vector) makes a candidate of each, measure_all(candidates)
    gives (cost, text) for each, new_best(candidate, cost, text) hears of every new best.
    Prints a line per generation; returns the best (cost, candidate)."""
    best = (float("inf"), None)
    try:
        for generation in range(generations):
            population = [[float(v) for v in line] for line in cma.call("ask", lam)]
            candidates = [candidate_of(x) for x in population]
            costs = []
            for candidate, (c, text) in zip(candidates, measure_all(candidates)):
                costs.append(c)
                if c < best[0]:
                    best = (c, candidate)
                    new_best(candidate, c, text)
            status = cma.call("tell " + " ".join("%r" % c for c in costs), 1)[0]
            print("generation %d: costs %s; %s" % (generation, " ".join("%.2f" % c for c in sorted(costs)),
                                                   " ".join(status)), flush=True)
    finally:
        cma.close()
    return best


def cost_of(trials, kicks):
    judged = [t for t in trials if t]
    if not judged:
        return 0.0, "nothing judged"
    stood = [t for t in judged if t.stood]
    falls = len(judged) - len(stood) + (kicks - len(judged))
    mean = statistics.mean(t.distance for t in stood) if stood else 0.0
    dirs = [t.direction for t in stood]
    spread = statistics.pstdev(dirs) if len(dirs) > 1 else 0.0
    offset = abs(statistics.mean(dirs)) if dirs else 0.0
    cost = -mean + FALL_COST * falls / kicks + DIRECTION_COST * (spread + 0.25 * offset)
    return cost, "mean %.2f m, direction %+.1f +- %.1f, falls %d" % (
        mean, statistics.mean(dirs) if dirs else 0.0, spread, falls)


def optimise(args):
    action = Action.read(args.action or os.path.join(args.source, "actions", ACTION_FILES[args.motion]))
    leg = LEFT_LEG if args.motion in LEFT_FOOT_KICKS else RIGHT_LEG
    params = parse_params(args.params, leg)
    ties = [tuple(int(v) for v in t.split("=")) for t in args.ties.split(",") if t]
    ball = list(args.ball) if args.ball else list(realcase.kick_record_ball(args.source, args.type, args.motion))
    start = [action.keyframes[f][i] for f, i in params]
    steps = [args.step * (DURATION_STEP if i == DURATION else ANGLE_STEP) for _, i in params]
    if args.evaluator == "harness":   # the module lays the ball itself
        start += ball
        steps += [args.step * BALL_STEP] * 2
    cma = AskTell(args.asktell, start, steps, args.lambda_)
    base = args.work or tempfile.mkdtemp(prefix="kickopt-")

    def candidate_of(x):
        a = Action([list(f) for f in action.keyframes], action.comments, action.trailer)
        for (f, i), v in zip(params, x):
            a.keyframes[f][i] = snap_duration(v) if i == DURATION else v
        for target, source in ties:
            a.keyframes[target][leg:leg + 6] = a.keyframes[source][leg:leg + 6]
        return within_motors(a), ((x[-2], x[-1]) if args.evaluator == "harness" else None)

    def measure_all(candidates):
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            if args.evaluator == "actionopt":
                futures = [pool.submit(run_actionopt, args.agent, args.source, os.path.join(base, "c%d" % i),
                                       args.type, a, args.kicks) for i, (a, _) in enumerate(candidates)]
                return [actionopt_cost(f.result(), args.kicks) for f in futures]
            futures = [pool.submit(play, args.agent, args.source, os.path.join(base, "c%d" % i),
                                   args.type, args.motion, a, b, args.kicks, True, args.offsets)
                       for i, (a, b) in enumerate(candidates)]
            return [cost_of(f.result()[0], args.kicks) for f in futures]

    def new_best(candidate, cost, text):
        a, b = candidate
        a.write(args.result)
        print("  new best %.3f (%s), ball %s -> %s" % (
            cost, text, "(%.3f, %.3f)" % b if b else "as the module lays it", args.result))

    best = search(cma, args.lambda_, args.generations, candidate_of, measure_all, new_best)
    if best[1] is not None:
        print("best cost %.3f, action in %s" % (best[0], args.result))
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    for name in ("measure", "optimise", "actionopt"):
        p = sub.add_parser(name)
        p.add_argument("--agent", required=True, type=os.path.abspath)
        p.add_argument("--source", default=os.path.dirname(os.path.dirname(HERE)))
        p.add_argument("--type", type=int, default=0)
        p.add_argument("--motion", type=int, choices=sorted(ACTION_FILES) + list(KICK2_MOTIONS), default=12)
        p.add_argument("--action")
        p.add_argument("--ball", type=float, nargs=2)
        p.add_argument("--jobs", type=int, default=3, choices=range(1, 9))
        p.add_argument("--work")
    for name in ("measure", "optimise"):
        sub.choices[name].add_argument(
            "--offsets", type=parse_offsets,
            help="DX:DY,...: where the ball goes around its spot, kick after kick (in a "
                 "measurement this implies --spread); a first negative value needs the form --offsets=-DX:DY,... "
                 "(default %s)" % ",".join("%g:%g" % o for o in BALL_OFFSETS))
    sub.choices["measure"].add_argument("--trials", type=int, default=20)
    sub.choices["measure"].add_argument("--per-run", type=int, default=5)
    sub.choices["measure"].add_argument("--spread", action="store_true",
                                        help="the ball around its spot (--offsets) instead of on it")
    o = sub.choices["optimise"]
    o.add_argument("--asktell", required=True)
    o.add_argument("--generations", type=int, default=20)
    o.add_argument("--lambda", dest="lambda_", type=int, default=9)
    o.add_argument("--kicks", type=int, default=3, help="kicks (trials) per candidate")
    o.add_argument("--evaluator", choices=("harness", "actionopt"), default="harness",
                   help="harness: kicks played through the debug port and judged by the harness's "
                        "ground truth, the ball's spot learnt too; actionopt: the agent's "
                        "SpecialActionOpt module measures each candidate (right-foot kicks)")
    o.add_argument("--params", default=DEFAULT_PARAMS)
    o.add_argument("--step", type=float, default=1.0,
                   help="scale of the initial step sizes (%g degrees, %g ms, %g m)" % (ANGLE_STEP, DURATION_STEP, BALL_STEP))
    o.add_argument("--ties", default=DEFAULT_TIES,
                   help="TARGET=SOURCE,...: keyframes whose kick-leg angles copy another's")
    o.add_argument("--result", default="/tmp/kickopt-best.act")
    sub.choices["actionopt"].add_argument("--reps", type=int, default=5)
    m = sub.add_parser("mirror")
    m.add_argument("right")
    m.add_argument("left")
    args = ap.parse_args()
    if args.command == "mirror":
        Action.read(args.right).mirrored().write(args.left)
        return 0
    args.agent = os.path.abspath(args.agent)
    args.source = os.path.abspath(args.source)
    if args.command == "measure":
        return measure(args)
    if args.command == "optimise":
        return optimise(args)
    return actionopt(args)


RESULT_LINE = re.compile(r"iter (\d+) eval (-?\d+) +minError +(\S+) +error +(\S+) \(t +(\d+) up +(\S+) +d +(\S+) "
                         r"a +(\S+) z +(\S+) zd +(\S+)\) falls (\d+)")
ACTIONOPT_IDLE = 8.0       # s: the module waits 300 server messages (6 s) before its first trial
ACTIONOPT_TRIAL = 9.0      # s per trial: placing, standing, the kick, the ball coming to rest


def run_actionopt(agent, source, work, robot_type, action, reps):
    """One measurement by the agent's own keyframe-motion optimiser module (SpecialActionOpt):
    it plays the action `reps` times, the robot and the ball placed through its monitor
    connection (the ball at its own spot for the right foot), judges by the ground truth
    relayed into its perceptions and prints one result line, then the program ends.
    Returns the result line's figures {cost, t, up, d, a, z, zd, falls} or None."""
    fresh_data(source, work)
    # The module takes a seed whose name holds "kick" for a kick.
    action.write(os.path.join(work, "kick_seed.act"))
    with open(os.path.join(work, "config", "SpecialActionOpt.cfg"), "w") as f:
        f.write("seedfile=kick_seed.act\nuseSkillKick=0\nreps=%d\nresultfile=kick_result.act\n" % reps)
    patch_modules.main(os.path.join(work, "config", "modules.cfg"),
                       ["select:SpecialActionOpt:SkillRequest", "select:SpecialActionOpt:GeneratedSpecialAction",
                        "select:SpecialActionOpt:BeamRequest"])
    seconds = ACTIONOPT_IDLE + reps * ACTIONOPT_TRIAL + 10.0
    out = run_player(work, agent, robot_type, seconds, ["Parser.parseGroundtruth=1"],
                     ["--agent-groundtruth", "--agent-monitor"])
    found = None
    try:
        with open(os.path.join(out, "agent-0.out"), encoding="latin-1") as f:
            for line in f:
                m = RESULT_LINE.search(line)
                if m:
                    found = m
    except OSError:
        pass
    if not found:
        return None
    names = ("cost", "t", "up", "d", "a", "z", "zd", "falls")
    values = [found.group(k) for k in (4, 5, 6, 7, 8, 9, 10, 11)]
    result = {n: float(v) for n, v in zip(names, values)}
    result["line"] = found.group(0)
    return result


def actionopt_cost(result, reps):
    """The driver's cost of a SpecialActionOpt result: the negated mean distance with the
    same fall and direction penalties as a harness measurement (the module's own cost
    weighs the motion's duration far above the distance)."""
    if result is None:
        return FALL_COST, "no result line"
    cost = -result["d"] + FALL_COST * result["falls"] / reps + DIRECTION_COST * math.degrees(result["a"])
    return cost, "mean %.2f m, mean |direction| %.1f degrees, falls %d (SpecialActionOpt)" % (
        result["d"], math.degrees(result["a"]), result["falls"])


def actionopt(args):
    work = args.work or tempfile.mkdtemp(prefix="kickopt-actionopt-")
    result = run_actionopt(args.agent, args.source, work, args.type, Action.read(args.action), args.reps)
    if result is None:
        print("no result line; see %s" % os.path.join(work, "run"))
        return 1
    print(result["line"])
    print("mean distance %.2f m, mean |direction| %.1f degrees, mean highest ball %.2f m, falls %d of %d" % (
        result["d"], math.degrees(result["a"]), result["z"], result["falls"], args.reps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
