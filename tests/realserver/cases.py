#!/usr/bin/env python3
"""The real-physics cases: what a user sees the robot do against the real server.

usage: cases.py CASE --agent BUILT_AGENT --source PROJECT_ROOT --work SCRATCH_FOLDER
                [--robot-type TYPE]

The single-player cases hold for every robot type the team fields (start-team.sh):
the walk course at the same minimum speeds, the keyframe kick at 80 % of the
standard robot's distance.

Every case prints its measured figures, passed or not. Exit status: 0 passed,
1 failed, 77 no server installed (skipped).
"""
import argparse
import math
import os
import re
import sys

import kickskill
import realcase
from realcase import Figure, set_motion

# Head heights (m) of the ground truth: standing, the head is at about 0.50 m,
# walking at 0.49 m; lying, below 0.15 m.
STANDING_HEAD_Z = 0.45
FALLEN_HEAD_Z = 0.25

# MotionRequest values (modules/motion/representations/MotionId.h)
MOTION_WALK = 0
MOTION_KICK_LEFT = 11        # the keyframe kick of actions/kick_left.act
MOTION_STAND = 15

# The single-player cases with Test as the MotionRequest provider put the robot here,
# facing the opponent goal (+x; trainer angle -90), away from the ball and the goals.
HOME_X, HOME_Y = -5.0, 0.0
PLACED_AT = 0.5
SETTLED_AT = 2.0             # the placed robot has come to rest in its stand pose
KICK_OFF = [(0.2, "(playMode KickOff_Left)"), (0.3, "(playMode PlayOn)")]


def place_robot(x, y):
    return (PLACED_AT, "(agent (unum 1) (team Left) (move %g %g 0.4 -90))" % (x, y))


def config_values(path):
    """The key=value lines of a configuration file: {key: value text}."""
    keys = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                key, _, value = line.partition("=")
                keys[key.strip()] = value.strip()
    return keys


# ------------------------------------------------------------------ stand
STAND_SECONDS = 20.0


def stand(args):
    """One player standing through 20 s of play: its head never sinks below standing height."""
    end = SETTLED_AT + STAND_SECONDS
    run = realcase.run(args, end + 0.5, select=["Test:MotionRequest"],
                       trainer=KICK_OFF + [place_robot(HOME_X, HOME_Y)])
    window = run.track.between(SETTLED_AT, end)
    failures = []
    if window and window[-1].t - window[0].t < STAND_SECONDS - 0.5:
        failures.append("ground truth covers only %.1f s" % (window[-1].t - window[0].t))
    return realcase.finish("stand", run, [
        Figure("lowest head", min((s.z for s in window), default=None), "m",
               at_least=STANDING_HEAD_Z),
        Figure("head at the end", window[-1].z if window else None, "m")], failures)


# ------------------------------------------------------------------ get-up
# The playing configuration decides to get up (the behaviour, from FallState); Test
# asks only for standing. Player 1 is the goalie: it is laid down on its own spot in
# front of its goal, where it has no reason to walk far once it is up. It is laid down
# while it still stands after the kick-off, as the stand-ups are measured: about 0.9 s
# after play-on it starts to walk to its spot, and a robot laid on its front while it
# walks misses its first stand-up about one time in ten (the walk steps on until the
# torso tilt estimate sees the trainer's turn; README). Laid at 3 s, as it had just
# started to walk, the first attempt from the front missed in 3 of 36 runs.
GOALIE_SPOT = (-14.0, 0.0)
LAID_DOWN_AT = 1.8
# Trainer rotations (degrees about x, y, z): about x the torso's forward axis then
# points straight up or down (back, front); about y the robot lies on one of its sides
# (from where it rolls onto its back or its front by itself; getuptrials.py measures it).
LAY_ROTATION = {"back": "90 0 0", "front": "-90 0 0", "left": "0 90 0", "right": "0 -90 0"}
# s from being laid down flat to standing for good: one attempt of the stand-up file.
# The trainer turns the robot without the gyroscope seeing a turn, so the torso tilt
# estimate needs about 1.1 s to pass the fall threshold; that time is part of the figure.
GETUP_LIMIT = 3.5
# s from being laid on a side to standing for good. The robot first rolls onto its back
# or front (by itself, or pushed by the arms of the stand-up from the front) and the
# stand-up of that side follows; a robot that stood and fell again costs a second
# attempt. In 2800 trials of the shipped build (getuptrials.py, types 0, 2 and 4, 400 to
# 800 per side and type) every robot stood, 2.4 to 8.8 s after it was laid down: all
# but 7 within 5 s and all but one within 7.7 s.
SIDE_GETUP_LIMIT = 9.0
STAYS_UP = 4.0               # s the run goes on after the limit: standing "for good"


def lying_on(sample):
    """'back', 'front' or 'side', from the torso's forward axis."""
    if sample.forward[2] > 0.7:
        return "back"
    if sample.forward[2] < -0.7:
        return "front"
    return "side"


def up_for_good(track, since):
    """The first time from `since` on after which the head stays at standing height."""
    up = None
    for s in track.between(since, float("inf")):
        if s.z <= STANDING_HEAD_Z:
            up = None
        elif up is None:
            up = s.t
    return up


def getup(args, side):
    """The goalie, laid down in play, gets up by itself and keeps standing: from its back or
    front at its first attempt, from a side within SIDE_GETUP_LIMIT."""
    flat = side in ("back", "front")
    limit = GETUP_LIMIT if flat else SIDE_GETUP_LIMIT
    seconds = LAID_DOWN_AT + limit + STAYS_UP
    lay = "(agent (unum 1) (team Left) (pos %g %g 0.25) (rot %s))" % (
        GOALIE_SPOT + (LAY_ROTATION[side],))
    run = realcase.run(args, seconds,
                       trainer=[(1.0, "(playMode KickOff_Left)"), (1.1, "(playMode PlayOn)"),
                                (LAID_DOWN_AT, lay)])
    lying = run.track.at(LAID_DOWN_AT + 0.5)
    up = up_for_good(run.track, LAID_DOWN_AT + 0.2)
    failures = []
    # From a side the robot may already be rolling half a second after the lay.
    if lying is None or lying.z > FALLEN_HEAD_Z or (flat and lying_on(lying) != side):
        failures.append("the robot was not lying on its %s after the trainer laid it down (%s)"
                        % (side, "head at %.3f m, on its %s" % (lying.z, lying_on(lying))
                           if lying else "no ground truth"))
    return realcase.finish("getup-" + side, run, [
        Figure("standing for good after", up - LAID_DOWN_AT if up is not None else None, "s",
               at_most=limit),
        Figure("head at the end", run.track.last().z if run.track.samples else None, "m")],
        failures)


# ------------------------------------------------------------------ goalie dive
# The goalie of the playing configuration with the goalie motion (goalie-modules.cfg)
# is placed on its spot (it walks off it, at about 0.35 m/s by the shot); the trainer
# shoots the ball from 2 m in front of the spot towards the goal beside it, and at the
# same moment the debug request "goalieLF" asks once for the goalie motion, as a
# goalkeeper's reflex would. The motion is built for one side: the
# robot tips over its left foot and drops to its right, whichever side the ball passes.
# Asked once, the motion plays all its key frames without holding, and then the
# goalie's fall reaction stands it up.
DIVE_MODULES = "goalie-modules.cfg"
DIVE_REQUEST = "dr goalieLF once"
DIVE_BALL_DISTANCE = 2.0     # m in front of the goalie's spot
DIVE_BALL_BESIDE = 0.6       # m beside the goalie's spot, where the shot passes it
DIVE_BALL_SPEED = 2.5        # m/s
# The ball is taken off the field before it reaches the goal line: a goal would change
# the play mode and the goalie's behaviour while it lies on the ground.
DIVE_BALL_REMOVED = 1.2      # s after the shot
DIVE_BALL_AWAY = (-6.0, 0.0)
DIVE_SETTLE = 2.5            # s from placing the goalie to the shot
DIVE_PERIOD = 20.0           # s per trial
# Head heights (m): lying on a side or the front the head is 0.05 to 0.1 m above the ground.
GROUND_HEAD_Z = 0.15
# s from the request to the ground: in 79 trials (divetrials.py) 0.95 to 1.17 s, median
# 1.03 s, all of them to the right. The request reaches the agent 0.05 to 0.3 s after it
# is sent, once 1.06 s (the debug connection, under load), and the motion is on the
# ground 0.84 to 0.98 s after its start: its first key frame, while the selector fades
# the motion in, lifts the right foot and puts the weight on the left one, and the
# second draws the right leg up and tips the body over the left foot's inner edge.
DIVE_LANDED_WITHIN = 2.5
DIVE_SIDEWAYS = 0.15         # m the head moves to the robot's right on the way down
DIVE_STAYS_UP = 2.0          # s standing before the trial is over: up for good
# From the ground to standing for good: 1.9 to 3.6 s in 478 of 480 dives (divetrials.py,
# types 0 and 2, 120 per type and side of the shot). The motion is over 0.4 s after the
# landing, early in the run of the stand-up that the fall reaction asked for at the
# landing, and the stand-up from the back that follows plays from its start. The other
# two stood 3.9 and 5.3 s after landing (type 0).
DIVE_UP_WITHIN = 4.0


def dive_schedule(start, side):
    """Trainer and debug commands of one dive trial from `start` (s) with the ball passing
    the goalie on its `side` ("left" or "right"); the time of the shot."""
    x, y = GOALIE_SPOT
    shot = start + DIVE_SETTLE
    bx, by = x + DIVE_BALL_DISTANCE, y
    tx, ty = x, y + (DIVE_BALL_BESIDE if side == "left" else -DIVE_BALL_BESIDE)
    length = math.hypot(tx - bx, ty - by)
    vx, vy = DIVE_BALL_SPEED * (tx - bx) / length, DIVE_BALL_SPEED * (ty - by) / length
    trainer = [(start, "(playMode PlayOn)"),
               # pos and rot stand up a robot that still lies from the trial before
               (start, "(agent (unum 1) (team Left) (pos %g %g 0.4) (rot 0 0 -90))" % (x, y)),
               (start, "(ball (pos %g %g %g) (vel 0 0 0))" % (DIVE_BALL_AWAY + (BALL_RADIUS,))),
               (shot, "(ball (pos %g %g %g) (vel %g %g 0))" % (bx, by, BALL_RADIUS, vx, vy)),
               (shot + DIVE_BALL_REMOVED,
                "(ball (pos %g %g %g) (vel 0 0 0))" % (DIVE_BALL_AWAY + (BALL_RADIUS,)))]
    return trainer, [(shot, DIVE_REQUEST)], shot


class Dive:
    """One dive as the ground truth shows it: seconds from the request to the ground
    (None: it did not get there), the way its head went, seconds from the ground to
    standing for good (None: not up)."""

    def __init__(self, landed, side, up):
        self.landed, self.side, self.up = landed, side, up

    def __str__(self):
        return "on the ground after %s to its %s, up %s" % (
            "%.2f s" % self.landed if self.landed is not None else "never",
            self.side, "%.2f s later" % self.up if self.up is not None else "never")


def judge_dive(track, shot, until):
    """The dive asked for at `shot` (s), judged on the ground truth up to `until`."""
    before = track.at(shot)
    if before is None:
        return Dive(None, "?", None)
    down = next((s for s in track.between(shot, shot + DIVE_PERIOD)
                 if s.z < GROUND_HEAD_Z), None)
    if down is None:
        return Dive(None, "?", None)
    # The way the head went, in the robot's frame before the dive.
    h = before.heading
    dx, dy = down.x - before.x, down.y - before.y
    ahead = dx * math.cos(h) + dy * math.sin(h)
    left = -dx * math.sin(h) + dy * math.cos(h)
    # A dive to one side carries the head forward or back a little too.
    if abs(left) >= DIVE_SIDEWAYS:
        side = "left" if left > 0 else "right"
    elif abs(ahead) >= DIVE_SIDEWAYS:
        side = "front" if ahead > 0 else "back"
    else:
        side = "nowhere"
    window = realcase.Track(track.between(down.t, until))
    up = up_for_good(window, down.t)
    if up is not None and window.last().t - up < DIVE_STAYS_UP:
        up = None
    return Dive(down.t - shot, side, up - down.t if up is not None else None)


def before_shot_lying(track, shot):
    s = track.at(shot)
    return s is None or s.z < STANDING_HEAD_Z


def dive(args):
    """The goalie, a shot passing it on either side, dives onto the ground to its right and
    stands up again. Each shot has a run of its own: the goalie stands on its spot, not
    walking back to it from the trial before."""
    figures, failures, problems = [], [], []
    for side in ("left", "right"):
        trainer, debug, shot = dive_schedule(1.0, side)
        side_args = argparse.Namespace(**vars(args))
        side_args.work = os.path.join(args.work, side)
        run = realcase.run(side_args, 1.0 + DIVE_PERIOD, modules=DIVE_MODULES, trainer=trainer,
                           debug=debug)
        problems += run.problems()
        d = judge_dive(run.track, shot, 1.0 + DIVE_PERIOD)
        print("dive, ball passing on the %s: %s" % (side, d))
        figures += [Figure("%s shot: on the ground after" % side, d.landed, "s",
                           at_most=DIVE_LANDED_WITHIN),
                    Figure("%s shot: up after landing" % side, d.up, "s", at_most=DIVE_UP_WITHIN)]
        if d.landed is not None and d.side != "right":
            failures.append("%s shot: the goalie went down to its %s, not its right"
                            % (side, d.side))
        if before_shot_lying(run.track, shot):
            failures.append("%s shot: the goalie was not standing at the shot" % side)
    return realcase.finish("dive", Runs(args.work, problems), figures, failures)


class Runs:
    """The runs of a case of several runs, as realcase.finish reports them."""

    def __init__(self, out, problems):
        self.out, self._problems = out, problems

    def problems(self):
        return self._problems


# ------------------------------------------------------------------ kicks
BALL_AT_LEFT_FOOT = (0.15, 0.05)   # m from the placed robot's head: at its left toe (in-walk kick)
BALL_RADIUS = 0.042
KICK_AT = 3.0
BALL_ROLLS = 6.0                   # s after which a kicked ball has come to rest
# The keyframe kick sends the ball about 5.3 m (KICK_MEDIANS below).
KEYFRAME_KICK_MIN_DISTANCE = 0.7   # m
# In-walk kicks, by kick type: (case, the least distance in m). Kick 1: 80 % of the median
# of 20 trials on the spot (kicktrials.py repeat), 2.79 m. With the ball up to 5 mm off this
# spot the kicks vary more (kicktrials.py --jitter 0.005, 20 trials: kick 1 median 2.67 m,
# least 1.58 m, 3 to 8 degrees off the kick direction), and a ball 1 cm nearer is pushed
# off by the foot stepping in place before the kick, which then misses it. Kick 3 was tuned
# on such spots: 80 % of its median there, 2.455 m (on the spot itself 2.45 m, 1 degree off).
INWALK_KICKS = {1: ("inwalk-kick", 2.23), 3: ("inwalk-kick-strong", 1.96)}
# The other robot types kick at least 80 % as far as the standard robot, whose ball
# went 1.80 m to 1.84 m in 5 runs with the ball nearer (0.15 m), where the lifting
# foot pushed it before the kick; from the kick's own spot it goes 1.73 m to 1.77 m
# (types 2 and 4: 1.73 to 1.77 m and 1.72 to 1.75 m). The bound keeps the 1.8 m.
STANDARD_KICK_DISTANCE = 1.8       # m
OTHER_TYPE_KICK_SHARE = 0.8


def place_ball(spot, offset=(0.0, 0.0)):
    x, y = HOME_X + spot[0] + offset[0], HOME_Y + spot[1] + offset[1]
    return (SETTLED_AT, "(ball (pos %g %g %g) (vel 0 0 0))" % (x, y, BALL_RADIUS))


def kick_ball_spot(source, robot_type, motion):
    """Where the kick skill brings the ball before it asks for this kick motion, given
    relative to the placed robot's torso, from the robot type's shipped kick parameters.
    The keyframe kicks lift the foot forward before they swing: a ball 3.3 cm or more
    nearer than this spot is pushed on by the lifting toe, and one 2.1 to 3.0 cm nearer
    goes only about 2.4 m (config/SkillKickParameters.0.cfg)."""
    return realcase.kick_record_ball(source, robot_type, motion)


def ball_moved(track, before, after):
    """How far (m) the ball went between the two times."""
    a, b = track.at(before), track.at(after) or track.last()
    if a is None or b is None or a.ball is None or b.ball is None:
        return None
    return math.hypot(b.ball[0] - a.ball[0], b.ball[1] - a.ball[1])


def kick_case(args, name, ball_spot, kick_request, stand_after, at_least, lowest_head=None,
              direction=None):
    """lowest_head: the head height (m) the kicker keeps from the kick on, None: not judged;
    direction: the kick direction (degrees, left +) the ball keeps to within
    KICK_DIRECTION_TOLERANCE, None: not judged."""
    seconds = KICK_AT + BALL_ROLLS
    run = realcase.run(args, seconds, select=["Test:MotionRequest"],
                       trainer=KICK_OFF + [place_robot(HOME_X, HOME_Y),
                                           place_ball(ball_spot, getattr(args, "ball_offset", (0, 0)))],
                       debug=[(KICK_AT, kick_request),
                              (KICK_AT + stand_after, set_motion(motionInt=MOTION_STAND))])
    after = run.track.between(KICK_AT, seconds)
    figures = [Figure("ball moved", ball_moved(run.track, KICK_AT - 0.2, seconds), "m",
                      at_least=at_least)]
    if direction is not None:
        went = ball_direction(run.track, KICK_AT - 0.2, seconds)
        figures.append(Figure("off the kick direction",
                              abs(went - direction) if went is not None else None, "degrees",
                              at_most=KICK_DIRECTION_TOLERANCE))
    figures.append(Figure("lowest head", min((s.z for s in after), default=None), "m",
                          at_least=lowest_head))
    return realcase.finish(name, run, figures)


def keyframe_kick(args):
    """A ball where the kick skill would put it, the keyframe kick asked for: the ball goes off."""
    at_least = (KEYFRAME_KICK_MIN_DISTANCE if args.robot_type == 0
                else OTHER_TYPE_KICK_SHARE * STANDARD_KICK_DISTANCE)
    return kick_case(args, "keyframe-kick",
                     kick_ball_spot(args.source, args.robot_type, MOTION_KICK_LEFT),
                     set_motion(motionInt=MOTION_KICK_LEFT), 1.0, at_least)


# Each keyframe kick once, the ball where the robot type's kick record lays it: the ball goes
# at least 80 % of the median of 20 kicks (tests/realserver/kickopt.py measure, the kicker
# standing after every one; the lowest of all 240 went 5.08 m, the highest 5.74 m) and within
# 10 degrees of the direction the record gives, and the kicker stays up.
KICK_MEDIANS = {          # m, per motion and robot type
    10: {0: 5.35, 2: 5.34, 4: 5.51},
    11: {0: 5.31, 2: 5.30, 4: 5.55},
    12: {0: 5.31, 2: 5.24, 4: 5.56},
    13: {0: 5.38, 2: 5.32, 4: 5.53},
}
KICK_SHARE = 0.8
KICK_DIRECTION_TOLERANCE = 10.0    # degrees
KICK_NAMES = {10: "kick-right", 11: "kick-left", 12: "kick-right-6m", 13: "kick-left-6m"}


def ball_direction(track, before, after):
    """The direction (degrees, left +) in which the ball went between the two times."""
    a, b = track.at(before), track.at(after) or track.last()
    if a is None or b is None or a.ball is None or b.ball is None:
        return None
    return math.degrees(math.atan2(b.ball[1] - a.ball[1], b.ball[0] - a.ball[0]))


def kick_motion(args, motion):
    """The kick motion asked for once with the ball where the kick skill lays it."""
    keys = config_values(os.path.join(args.source, "config",
                                      "SkillKickParameters.%d.cfg" % args.robot_type))
    direction = math.degrees(float(keys["kick%d_angle" % motion]))
    seconds = KICK_AT + BALL_ROLLS
    run = realcase.run(args, seconds, select=["Test:MotionRequest"],
                       trainer=KICK_OFF + [place_robot(HOME_X, HOME_Y),
                                           place_ball(kick_ball_spot(args.source, args.robot_type, motion),
                                                      getattr(args, "ball_offset", (0, 0)))],
                       debug=[(KICK_AT, set_motion(motionInt=motion)),
                              (KICK_AT + 1.0, set_motion(motionInt=MOTION_STAND))])
    after = run.track.between(KICK_AT, seconds)
    went = ball_direction(run.track, KICK_AT - 0.2, seconds)
    return realcase.finish(KICK_NAMES[motion], run, [
        Figure("ball moved", ball_moved(run.track, KICK_AT - 0.2, seconds), "m",
               at_least=KICK_SHARE * KICK_MEDIANS[motion][args.robot_type]),
        Figure("off the recorded direction",
               abs(went - direction) if went is not None else None, "degrees",
               at_most=KICK_DIRECTION_TOLERANCE),
        Figure("lowest head", min((s.z for s in after), default=None), "m",
               at_least=STANDING_HEAD_Z)])


def inwalk_kick(args, kick_type):
    """A ball at the left foot, the walk asked to kick it with that foot (kick type 1,
    Kicks/walkkick1.cfg, or the strong kick type 3, Kicks/walkkick3.cfg) while stepping
    in place: the ball goes off towards the target and the kicker stays up."""
    name, at_least = INWALK_KICKS[kick_type]
    ball_mm = [1000.0 * v for v in BALL_AT_LEFT_FOOT]
    request = set_motion(motionInt=MOTION_WALK, complexWalkRequest__mode=0,
                         complexWalkRequest__speed__x=0, complexWalkRequest__kickType=kick_type,
                         complexWalkRequest__kickBallPosition__x=ball_mm[0],
                         complexWalkRequest__kickBallPosition__y=ball_mm[1],
                         complexWalkRequest__kickTarget__x=ball_mm[0] + 2000.0,
                         complexWalkRequest__kickTarget__y=ball_mm[1])
    # The target lies straight ahead of the ball, and the robot faces +x.
    return kick_case(args, name, BALL_AT_LEFT_FOOT, request, 3.0, at_least,
                     lowest_head=FALLEN_HEAD_Z, direction=0.0)


# Kicks 2 and 3 (Kick2) through the kick skill, as the striker meets the ball: the kick
# skill's own repeated trials (kickskill.py repeat, RepeatKick: the robot starts 0.35 m
# behind the ball turned 50 degrees away, the target straight ahead, which the skill faces
# within 5 degrees). The last steps of the approach nudge the ball a few millimetres before
# the kick and trials differ by that: in about 30 trials of each shipped record 1 to 4 ended
# with the ball pushed off instead of kicked (robot type 2, kick 3: 5 and 6 of 26 and 27), and
# the kicker fell after about one kick in 100 (robot type 4: one in 30). So the case asks a
# third of the trials or more to kick the ball 1 m or more (a push leaves it at 0.3 m; type
# 4's kick 3 once went only 1.7 m in 5 of 8 trials), the farthest kick the kicker stood
# through to go 80 % of the median of those trials and within 10 degrees of the target
# beyond the skill's 5, and reports the falls.
SKILL_KICK_SECONDS = 110.0   # s: seven to nine trials of about 12.5 s
SKILL_KICK_MEDIANS = {       # m, per kick and robot type
    2: {0: 3.39, 2: 3.23, 4: 3.38},
    3: {0: 3.56, 2: 3.46, 4: 3.38},
}
SKILL_KICK_MIN_DISTANCE = 1.0    # m: a trial whose ball went this far was a kick, not a push
SKILL_KICK_MIN_SHARE = 1.0 / 3.0
SKILL_KICK_STAND_AFTER = 4.0     # s after the ball left the foot: the motion lasts 2.96 s
SKILL_KICK_AIM_TOLERANCE = 5.0   # degrees: RepeatKick's angle tolerance


def skill_kick(args, kick):
    run, trials = kickskill.run_repeat(argparse.Namespace(
        agent=args.agent, source=args.source, work=args.work, robot_type=args.robot_type,
        seconds=SKILL_KICK_SECONDS), kick)

    def stood(trial):
        """The kicker stood from the trial's strike (the ball's speed first above a push's) on."""
        during = [s for s in run.track.between(trial.start, trial.end) if s.ball]
        struck = next((t for t, v in ball_speeds(during) if v > kickskill.KICK_SPEED_MIN), trial.start)
        lowest = min((s.z for s in run.track.between(struck, struck + SKILL_KICK_STAND_AFTER)),
                     default=0.0)
        return lowest >= STANDING_HEAD_Z

    kicked = [t for t in trials if t.distance >= SKILL_KICK_MIN_DISTANCE]
    standing = [t for t in kicked if stood(t)]
    farthest = max(standing, key=lambda t: t.distance, default=None)
    return realcase.finish("kick2-%s" % ("left" if kick == 2 else "right"), run, [
        Figure("trials", float(len(trials)), ""),
        Figure("share of trials that kicked the ball %g m or more" % SKILL_KICK_MIN_DISTANCE,
               len(kicked) / len(trials) if trials else None, "", at_least=SKILL_KICK_MIN_SHARE),
        Figure("kicks that tipped the kicker over", float(len(kicked) - len(standing)), ""),
        Figure("farthest kick the kicker stood through", farthest.distance if farthest else None,
               "m", at_least=KICK_SHARE * SKILL_KICK_MEDIANS[kick][args.robot_type]),
        Figure("its direction off the target", abs(farthest.direction) if farthest else None,
               "degrees", at_most=KICK_DIRECTION_TOLERANCE + SKILL_KICK_AIM_TOLERANCE)])


# ------------------------------------------------------------------ ground truth
# The harness adds the monitor's ground truth to the player's perceptions; the player's
# Groundtruth (read on its debug port while it stands still) must agree with the
# harness's own track, and the items added while it walks must follow that track with
# the lag of one simulation step that the harness states.
GT_POSITION_TOLERANCE = 0.01            # m
# Walking, an item and the track can date one scene apart (see item_errors): the torso
# then moves up to 2 cm between them.
GT_WALKING_TOLERANCE = 0.02             # m
GT_HEADING_TOLERANCE = math.radians(1.0)
# The server gives the sides (the players join together): the left one stands at home,
# the right one here (server frame), facing the other way, out of the way of the walk.
RIGHT_AT = (-3.0, 3.0)
GT_BALL_AT = (-4.0, -1.0)
GT_STILL = [3.0, 13.0]                  # standing still: read the player's Groundtruth
# The reply to a "get" comes from the cycle that read the command off the debug port, a
# few cycles after the harness sent it; three seconds after a full-speed walk was stopped
# the player still sets its feet by a few millimetres, so the reply is matched to the
# nearest of the harness's states over those cycles.
GT_REPLY_STEPS = 5
GT_WALK = (4.0, 10.0)                   # walking forward, turning a little
GT_STEP = 0.02                          # s, one simulation step
GT_STALE = 1.0                          # s: the oldest state that stands in for a late one

RE_GT_POSE = re.compile(r"\[myself\] \{\[rotation\] (\S+) \[x\] (\S+) \[y\] (\S+) \}")
RE_GT_BALL = re.compile(r"\[ball\] \{\[x\] (\S+) \[y\] (\S+) \}")
RE_GT_VALID = re.compile(r"\[valid\] (\S+)")
RE_GT_OPPONENT = re.compile(r"\[opponents\] 1 \{\[unum\] (\S+) \[pose\] \{\[rotation\] (\S+) "
                            r"\[x\] (\S+) \[y\] (\S+) \}")
RE_GT_ITEM_POSE = re.compile(r"\(mypos \(pose (\S+) (\S+) (\S+)\)")


def angle_apart(a, b):
    return abs(math.remainder(a - b, 2 * math.pi))


def groundtruth_replies(run):
    """{debug time: reply} of the "get" commands sent to the first player (its
    Groundtruth, its teammates, ...)."""
    return {d["at"]: d.get("reply") or "" for d in (run.summary or {}).get("debug", [])
            if d["command"].startswith("get ")}


def groundtruth_items(out_dir):
    """[(perception time, x, y, heading)] of the ground-truth items added to player 1's
    perceptions, from the harness's frame log."""
    items, now = [], None
    with open(os.path.join(out_dir, "agent-0.log"), encoding="latin-1") as f:
        for line in f:
            kind = line.split(" ", 2)[1:2]
            if kind == ["srv"]:
                m = realcase_now(line)
                now = m if m is not None else now
            elif kind == ["gt"] and now is not None:
                m = RE_GT_ITEM_POSE.search(line)
                if m:
                    items.append((now,) + tuple(float(v) for v in m.groups()))
    return items


def realcase_now(line):
    m = re.search(r"\(time \(now (-?[\d.]+)\)\)", line)
    return float(m.group(1)) if m else None


def item_errors(items, track, t0, sign):
    """How the added items follow the harness's torso track while the player walks:
    the share of items that match the track's state of their own step best, and the
    largest distance (m) of an item from the nearest of the track's states of its own
    step and the steps before and after it (the item and the track date one scene
    apart when the scene and the perception reach the harness at the same moment).
    sign: -1 when the player plays on the right (its track is in its team's frame,
    the items in the server's)."""
    torso = {round(s.t / GT_STEP): s.torso for s in track.samples if s.torso}
    fresh, worst, count = 0, None, 0
    for now, x, y, _ in items:
        t = now - t0
        step = round(t / GT_STEP)
        near = [torso.get(step + k) for k in (0, -1, 1)]
        if not GT_WALK[0] + 1.0 <= t <= GT_WALK[1] or None in near:
            continue
        errors = [math.hypot(p[0] - sign * x, p[1] - sign * y) for p in near]
        count += 1
        fresh += errors[0] == min(errors)
        worst = max(worst or 0.0, min(errors))
    return (fresh / count, worst) if count else None


def groundtruth_states(track, t):
    """The harness's states the reply to a "get" at t may show. The harness dates a
    scene by the perceptions it has relayed when the scene comes; when its monitor
    reader falls behind on a loaded machine the scenes of the run's last steps can
    come after the players left and all take the date of the last one, which shows no
    robots. The player stands still then, so the last state before t stands in."""
    def whole(s):
        return s is not None and s.torso is not None and s.ball is not None
    states = [s for s in (track.at(t + k * GT_STEP) for k in range(GT_REPLY_STEPS + 1))
              if whole(s)]
    if not states:
        before = [s for s in track.between(t - GT_STALE, t) if whole(s)]
        states = before[-1:]
    return states


def groundtruth(args):
    """The harness's ground truth in the player's perceptions: its Groundtruth agrees
    with the harness's track."""
    seconds = GT_STILL[-1] + 0.5
    still = [(t, "get representation:Groundtruth") for t in GT_STILL]
    run = realcase.run(args, seconds, select=["Test:MotionRequest"],
                       opponents=("Standing", ["Test:MotionRequest"]),
                       agent_options=["Parser.parseGroundtruth=1"],
                       harness_options=["--agent-groundtruth"],
                       trainer=KICK_OFF + [
                           place_robot(HOME_X, HOME_Y),
                           (PLACED_AT, "(agent (unum 1) (team Right) (move %g %g 0.4 90))"
                            % RIGHT_AT),
                           (SETTLED_AT, "(ball (pos %g %g %g) (vel 0 0 0))"
                            % (GT_BALL_AT + (BALL_RADIUS,)))],
                       debug=still + [(GT_WALK[0], walk(FULL, 0, 0.2)),
                                      (GT_WALK[1], set_motion(motionInt=MOTION_STAND))])
    failures, figures = [], []
    replies = groundtruth_replies(run)
    ours = (run.summary or {}).get("agents", [{}])[0].get("assigned", {}).get("side")
    sign = -1.0 if ours == "right" else 1.0
    opponent_at = (HOME_X, HOME_Y) if ours == "right" else RIGHT_AT
    worst_pos = worst_heading = worst_ball = worst_opponent = None
    for t in GT_STILL:
        text = replies.get(t, "")
        pose, ball = RE_GT_POSE.search(text), RE_GT_BALL.search(text)
        valid, opponent = RE_GT_VALID.search(text), RE_GT_OPPONENT.search(text)
        if not (pose and ball and valid and opponent) or valid.group(1) != "true":
            failures.append("at %.1f s the player's Groundtruth was %r" % (t, text[:300]))
            continue
        a, x, y = (float(v) for v in pose.groups())
        states = groundtruth_states(run.track, t)
        if not states:
            failures.append("no ground truth of the harness at %.1f s" % t)
            continue
        seen = min(states, key=lambda s: math.hypot(x - s.torso[0], y - s.torso[1]))
        pos = math.hypot(x - seen.torso[0], y - seen.torso[1])
        heading = angle_apart(a, seen.heading)
        bx, by = (float(v) for v in ball.groups())
        ball_error = math.hypot(bx - seen.ball[0], by - seen.ball[1])
        unum, oa, ox, oy = (float(v) for v in opponent.groups())
        # robot lists are in the server frame
        opp = math.hypot(ox - opponent_at[0], oy - opponent_at[1])
        if unum != 1 or angle_apart(oa, math.pi if ours == "left" else 0.0) > math.radians(10):
            failures.append("opponent entry %r" % opponent.group(0))
        worst_pos = max(worst_pos or 0.0, pos)
        worst_heading = max(worst_heading or 0.0, heading)
        worst_ball = max(worst_ball or 0.0, ball_error)
        worst_opponent = max(worst_opponent or 0.0, opp)
    figures += [
        Figure("position error standing", worst_pos, "m", at_most=GT_POSITION_TOLERANCE),
        Figure("heading error standing", worst_heading, "rad", at_most=GT_HEADING_TOLERANCE),
        Figure("ball error", worst_ball, "m", at_most=GT_POSITION_TOLERANCE),
        Figure("opponent from where it was placed", worst_opponent, "m", at_most=0.1)]
    walked = run.track.between(*GT_WALK)
    figures.append(Figure("distance walked", math.hypot(walked[-1].x - walked[0].x,
                                                        walked[-1].y - walked[0].y)
                          if len(walked) > 1 else None, "m", at_least=0.3))
    t0 = (run.summary or {}).get("run", {}).get("clock_start_sim_time")
    walking = item_errors(groundtruth_items(run.out), run.track, t0, sign) if t0 is not None else None
    print("groundtruth: player 1 played on the %s" % ours)
    figures.append(Figure("items of their own step walking", walking[0] if walking else None,
                          "share"))
    figures.append(Figure("item error walking, within one step", walking[1] if walking else None,
                          "m", at_most=GT_WALKING_TOLERANCE))
    return realcase.finish("groundtruth", run, figures, failures)


# ------------------------------------------------------------------ teammates heard
# m: player 1, turned to face -y (trainer angle -180), where it sees a corner flag and the
# posts of its own goal; facing +y or +x it would see one flag or none and localise poorly
HEARD_LISTENER = (-10.0, 6.0)
HEARD_SPEAKER = (-12.0, 0.0)    # m: player 2, facing +x
HEARD_TURNED_AT = 2.0           # s: after both players have beamed and play is on
HEARD_ASKED_AT = (8.0, 10.0, 12.0)
HEARD_TOLERANCE = 0.5           # m between the reported and the true position of player 2
RE_TEAMMATE = re.compile(r"\{\[unum\] (\d+) \[pose\] \{\[rotation\] \S+ \[x\] (\S+) \[y\] (\S+) \}")


def teammates_heard(args):
    """Two players of one team standing in play, the first turned to face along the
    side line: it hears the second through the server's say messages and lists it among
    its teammates where the second really stands. (The server gives the direction of a
    speaker as a field bearing; taken as relative to the listener's heading, every
    message of a player not facing the opponent goal looked implausible and was dropped.)"""
    seconds = HEARD_ASKED_AT[-1] + 0.5
    # Both stand still in play (no behaviour walks them back or beams them home).
    run = realcase.run(args, seconds, players=2, select=["Test:MotionRequest"],
                       trainer=KICK_OFF + [(HEARD_TURNED_AT, "(agent (unum 1) (team Left) (move %g %g 0.4 -180))"
                                            % HEARD_LISTENER),
                                           # set upright where it is meant to stand: a robot
                                           # lying on the ground is only reported as lying
                                           (HEARD_TURNED_AT, "(agent (unum 2) (team Left) (move %g %g 0.4 -90))"
                                            % HEARD_SPEAKER)],
                       debug=[(t, "get representation:TeamOtherRobots") for t in HEARD_ASKED_AT])
    replies = groundtruth_replies(run)
    speaker = realcase.read_track(run.out, 1)
    failures, worst, turned = [], None, None
    for t in HEARD_ASKED_AT:
        listener, truth = run.track.at(t), speaker.at(t)
        if listener is None or truth is None:
            failures.append("no ground truth at %.1f s" % t)
            continue
        turned = min(turned if turned is not None else math.pi, angle_apart(listener.heading, 0.0))
        if truth.z < STANDING_HEAD_Z:
            failures.append("at %.1f s player 2 was not standing (head %.2f m)" % (t, truth.z))
        found = [m for m in RE_TEAMMATE.finditer(replies.get(t, "").split("[opponents]")[0])
                 if m.group(1) == "2"]
        if not found:
            failures.append("at %.1f s player 1 did not list player 2: %r" % (t, replies.get(t, "")[:300]))
            continue
        x, y = float(found[0].group(2)), float(found[0].group(3))
        worst = max(worst or 0.0, math.hypot(x - truth.x, y - truth.y))
    return realcase.finish("teammates-heard", run, [
        Figure("listener's heading off the opponent goal (least)", turned, "rad", at_least=1.0),
        Figure("player 2 listed off its true position", worst, "m", at_most=HEARD_TOLERANCE)],
        failures)


# ------------------------------------------------------------------ walk course
# 80 % of the lowest median of the shipped walk for robot types 0, 2 and 4 (walkopt.py
# course, 64, 32 and 64 runs, 8 side by side; medians forward 0.551, 0.551, 0.556, backward
# 0.395, 0.395, 0.397, sideways 0.204, 0.204, 0.208, turn 2.00, 1.99, 1.99, curve 0.448,
# 0.451, 0.453); the worst of the 160 runs (0.544, 0.381, 0.195, 1.79) stays above every
# one of them. The sideways step was tuned later (walkopt.py optimise, each candidate judged
# by the worst of three courses): sideways medians 0.237, 0.246, 0.250 in 24 runs per type,
# the slowest of the 72 runs 0.215, the other legs as before; its bound is 80 % of 0.237.
# The turning speed may change faster since (1.0 instead of 0.3 rad per pair of steps):
# turn medians 2.067, 2.064, 2.072 in 24 runs per type, the slowest 2.012; its bound is
# 80 % of 2.064. The curve had a slower mode now and then (0.24 to 0.34 m/s), while the
# walk turned faster at full speed than its speed ellipse allows; kept to the ellipse, it
# went 0.429 to 0.477 m/s in 30 runs (medians 0.466, 0.465, 0.466 for types 0, 2 and 4),
# and its bound is 80 % of 0.465. With the quicker start (below) and the longest forward
# step pair at 350 mm instead of 320: forward medians 0.606, 0.604, 0.609 and curve medians
# 0.595, 0.597, 0.596 in 8 runs per type (slowest 0.599 and 0.587; at 360 mm the walk
# stepped in place now and then, at 400 mm it fell), the other legs as before. Full-speed
# steps of 455 ms instead of 475 and an arm swing of 0.7 instead of 0.4 (the swinging arms
# hold the heading at the faster step: with 455 ms and the old swing the path drifted more
# than 0.1 m/s sideways in 13 of 72 forward legs, with 0.7 in 3): forward medians 0.628,
# 0.628, 0.629 and curve medians 0.612, 0.611, 0.614 in 24 runs per type (slowest 0.603 and
# 0.589), the other legs as before; the forward and curve bounds are 80 % of 0.628 and 0.611.
# The sideways leg is measured to the robot's left, not along the field's y axis: the
# faster forward walk leaves the robot turned by up to 33 degrees when the sideways leg
# begins (at most 12 to 14 with the walk the sideways step was tuned with), and along the
# field's axis type 4 then made 0.176 to 0.264 m/s (median 0.227 in 96 courses) where to
# its left it made 0.219 to 0.259. Medians to the left 0.245, 0.244 and 0.235 m/s for
# types 0, 2 and 4 in 48 courses each, 8 side by side (slowest 0.218, 0.221, 0.219); the
# sideways bound is 80 % of 0.235. From a stand the sideways walk of type 4 makes 0.256 to
# 0.258 m/s (medians of 48 runs, before and after the quicker start): in the course it
# starts just after the full-speed backward leg.
FORWARD_SPEED_MIN = 0.50     # m/s
BACKWARD_SPEED_MIN = 0.31    # m/s
SIDEWAYS_SPEED_MIN = 0.188   # m/s
TURN_RATE_MIN = 1.65         # rad/s
CURVE_PROGRESS_MIN = 0.49    # m/s along the way the robot faces

COURSE_START = (-12.0, 0.0)  # room for the forward leg, away from the ball
FULL = 1000.0                # mm/s: more than the walk's top speed in every direction


def walk(x, y, rotation):
    return set_motion(motionInt=MOTION_WALK, complexWalkRequest__mode=0,
                      complexWalkRequest__speed__x=x, complexWalkRequest__speed__y=y,
                      complexWalkRequest__speed__rotation=rotation)


def unwrapped_turn(samples):
    """The heading change (rad) over the samples, without wrapping at pi."""
    return sum(math.remainder(b.heading - a.heading, 2 * math.pi)
               for a, b in zip(samples, samples[1:]))


def progress(samples, direction):
    """The way (m) covered along `direction` (rad, 0 ahead, pi/2 to the left) in the
    robot's frame at each step."""
    return sum((b.x - a.x) * math.cos(a.heading + direction) + (b.y - a.y) * math.sin(a.heading + direction)
               for a, b in zip(samples, samples[1:]))


def forward_progress(samples):
    """The way (m) covered along the direction the robot faced at each step."""
    return progress(samples, 0.0)


def lateral_progress(samples):
    """The way (m) covered to the robot's left at each step."""
    return progress(samples, math.pi / 2)


def rate(measure):
    def of(samples):
        dt = samples[-1].t - samples[0].t if len(samples) > 1 else 0.0
        return measure(samples) / dt if dt > 0 else None
    return of


# The start from standing: the time from the forward request until the speed over the
# last pair of steps first reaches 90 % of the forward leg's figure. The course starts
# from the stand of the keyframe motions, so the figure includes the walk taking over the
# body (in a game the robot stands in the walk; walkopt.py start measures from there).
# Running straight forward at 80 % of its top speed or more, the walk may pull its pivot
# 8 mm behind the centre of mass instead of 3: 3.31 to 3.59 s in 24 courses (walkopt.py
# course, types 0, 2 and 4; medians 3.44, 3.38, 3.41 s), about 6.5 s before. With the
# faster full-speed steps the top speed is higher and takes a little longer to reach:
# 3.33 to 4.28 s in 72 courses, medians 3.56, 3.61, 3.45 s. The bound is the highest
# median over 0.8.
RAMP_WINDOW = 0.5            # s, one pair of steps
RAMP_SHARE = 0.9
START_TIME_MAX = 4.5         # s


def time_to_speed(track, t_req, t_end, speed):
    """s from the request until the forward speed over the last RAMP_WINDOW first
    reaches `speed` (m/s), or None."""
    samples = track.between(t_req, t_end)
    j = 0
    for s in samples:
        while samples[j].t < s.t - RAMP_WINDOW:
            j += 1
        a = samples[j]
        if s.t - a.t >= RAMP_WINDOW - 0.03 and (s.x - a.x) / (s.t - a.t) >= speed:
            return s.t - t_req
    return None


# (leg, request time, measured from, to, request, measure, unit, minimum): each leg is
# measured once the walk has had time to reach the requested speed.
COURSE = [
    ("forward", 2.0, 8.0, 18.0, walk(FULL, 0, 0),
     rate(lambda s: s[-1].x - s[0].x), "m/s", FORWARD_SPEED_MIN),
    ("backward", 18.0, 22.0, 28.0, walk(-FULL, 0, 0),
     rate(lambda s: s[0].x - s[-1].x), "m/s", BACKWARD_SPEED_MIN),
    ("sideways", 28.0, 32.0, 38.0, walk(0, FULL, 0),
     rate(lateral_progress), "m/s", SIDEWAYS_SPEED_MIN),
    ("turn", 38.0, 40.0, 46.0, walk(0, 0, 1.5), rate(unwrapped_turn), "rad/s", TURN_RATE_MIN),
    ("curve", 46.0, 48.0, 56.0, walk(FULL, 0, 0.5),
     rate(forward_progress), "m/s", CURVE_PROGRESS_MIN),
]


def scripted_walk(args, seconds, requests, start=COURSE_START, trainer=()):
    """One player in play walking from `start` with the walk requests [(s, command)]
    that Test's MotionRequest is set to through the debug port; its run."""
    return realcase.run(args, seconds, select=["Test:MotionRequest"],
                        trainer=KICK_OFF + [place_robot(*start)] + list(trainer), debug=requests)


def walk_course(args):
    """At full speed forward, backward, sideways, turning and on a curve, without falling."""
    seconds = COURSE[-1][3]
    run = scripted_walk(args, seconds, [(leg[1], leg[4]) for leg in COURSE])
    figures = [Figure(leg, measure(run.track.between(t0, t1)), unit, at_least=minimum)
               for leg, _, t0, t1, _, measure, unit, minimum in COURSE]
    forward = figures[0].value
    figures.append(Figure("to 90 % of the forward speed",
                          time_to_speed(run.track, COURSE[0][1], COURSE[0][3], RAMP_SHARE * forward)
                          if forward else None, "s", at_most=START_TIME_MAX))
    course = run.track.between(COURSE[0][1], seconds)
    figures.append(Figure("lowest head", min((s.z for s in course), default=None), "m",
                          at_least=FALLEN_HEAD_Z))
    return realcase.finish("walk-course", run, figures)


# Full speed while turning hard, then a change of request: a stop, or a turn back
# with the walk reversed. A walk whose turn escaped its speed ellipse at full speed fell
# here in 7 of 8 runs (robot types 0, 2 and 4); kept to the ellipse, in none of 12.
TURN_CHANGES = [
    (2.0, walk(FULL, 0, 0)), (8.0, walk(FULL, 0, 0.8)), (8.6, walk(800, -600, 0.8)), (9.2, walk(0, 0, 0)),
    (11.2, walk(FULL, 0, 0)), (16.0, walk(FULL, 0, -0.8)), (16.6, walk(800, 600, -0.8)),
    (17.2, walk(-900, -450, -0.8)), (19.2, walk(0, 0, 0)),
]


def walk_turn_change(args):
    """Asked for full speed while turning hard, then to stop or to walk back: the walk
    keeps the robot up."""
    seconds = 22.0
    run = scripted_walk(args, seconds, TURN_CHANGES)
    walked = run.track.between(TURN_CHANGES[0][0], seconds)
    return realcase.finish("walk-turn-change", run, [
        Figure("lowest head", min((s.z for s in walked), default=None), "m", at_least=FALLEN_HEAD_Z)])


# Full speed forward with a sideways share that changes side every 2 s, as the path
# planner's detours ask of a player on its way to the ball: the walk keeps its forward
# speed: 0.515 to 0.554 m/s in 8 runs (median 0.548; 0.55 m/s straight); a walk whose
# sideways steps began as early as their sideways swing asked made 0.16 to 0.18 m/s.
# Bound: 80 % of the median.
ASIDE = 150.0                    # mm/s sideways
ASIDE_CHANGES = [(2.0 + 2.0 * i, walk(FULL, ASIDE if i % 2 == 0 else -ASIDE, 0)) for i in range(6)]
ASIDE_SPEED_MIN = 0.44           # m/s forward between 8 and 14 s


def walk_aside(args):
    """Asked for full speed forward and a little sideways, to the left and the right in
    turn: the walk goes forward nearly as fast as straight, without falling."""
    seconds = 14.0
    run = scripted_walk(args, seconds, ASIDE_CHANGES)
    return realcase.finish("walk-aside", run, [
        Figure("forward", rate(lambda s: s[-1].x - s[0].x)(run.track.between(8.0, seconds)), "m/s",
               at_least=ASIDE_SPEED_MIN),
        Figure("lowest head", min((s.z for s in run.track.between(2.0, seconds)), default=None), "m",
               at_least=FALLEN_HEAD_Z)])


# ------------------------------------------------------------------ alternative engines
# Walking engines the module configuration can select instead of the shipped one; they
# read the plain walk request of the MotionRequest (mm/s, rad/s).
# The parametric gait walks open-loop: asked for 1000 mm/s it makes 0.65 to 0.71 m/s but
# falls in one run of three within 10 s; asked for 600 mm/s it made 0.42 to 0.44 m/s in 6
# runs without a fall, and turning on the spot at 0.3 rad/s 0.96 to 1.03 rad/s. Bounds:
# 80 % of the median. The turn in place turned 1.58 to 1.62 rad in three sequences (4 runs).
GAIT_FORWARD = 600.0             # mm/s
GAIT_FORWARD_SPEED_MIN = 0.34    # m/s
GAIT_TURN_RATE_MIN = 0.8         # rad/s
TURN_IN_PLACE_MIN = math.radians(45)


def plain_walk(x, y, rotation):
    return set_motion(motionInt=MOTION_WALK, walkRequest__x=x, walkRequest__y=y,
                      walkRequest__rotation=rotation)


def parametric_gait(args):
    """The parametric gait selected: forward at full speed, a stop, then turning on the
    spot, without falling."""
    seconds = 22.0
    run = realcase.run(args, seconds,
                       select=["Test:MotionRequest", "ParametricGaitEngine:WalkingEngineOutput"],
                       trainer=KICK_OFF + [place_robot(*COURSE_START)],
                       debug=[(2.0, plain_walk(GAIT_FORWARD, 0, 0)), (12.0, plain_walk(0, 0, 0)),
                              (14.0, plain_walk(0, 0, 0.3))])
    walked = run.track.between(2.0, seconds)
    return realcase.finish("parametric-gait", run, [
        Figure("forward", rate(lambda s: s[-1].x - s[0].x)(run.track.between(6.0, 12.0)), "m/s",
               at_least=GAIT_FORWARD_SPEED_MIN),
        Figure("turn", rate(unwrapped_turn)(run.track.between(16.0, seconds)), "rad/s",
               at_least=GAIT_TURN_RATE_MIN),
        Figure("lowest head", min((s.z for s in walked), default=None), "m",
               at_least=FALLEN_HEAD_Z)])


def turn_in_place(args):
    """The turn in place selected, asked to turn counter-clockwise for three of its 7.2 s
    sequences: the standing robot turns by at least 45 degrees without falling."""
    seconds = 2.0 + 3 * 7.2 + 0.4
    run = realcase.run(args, seconds, select=["Test:MotionRequest", "SaveTurn:WalkingEngineOutput"],
                       trainer=KICK_OFF + [place_robot(HOME_X, HOME_Y)],
                       debug=[(2.0, plain_walk(0, 0, 0.5))])
    turning = run.track.between(2.0, seconds)
    return realcase.finish("turn-in-place", run, [
        Figure("turned", unwrapped_turn(turning) if turning else None, "rad",
               at_least=TURN_IN_PLACE_MIN),
        Figure("lowest head", min((s.z for s in turning), default=None), "m",
               at_least=STANDING_HEAD_Z)])


# The model-based walk selected (config/modelwalk-modules.cfg): it reads the plain walk
# request too. With its feet lifted 15 mm and steps of 180 ms it made 0.067 to 0.076 m/s
# asked 100 mm/s and fell within 20 s asked 300 mm/s; lifted higher, with the same steps,
# it did not fall there. Lifted 40 mm in steps of 200 ms (config/Walk.cfg) it made 0.18
# to 0.22 m/s asked 200 mm/s, measured from 2 s after the request; then, turning on the
# spot at +0.4 rad/s straight out of the walk and at -0.4 rad/s straight out of that
# turn, it turned +3.83 to +3.88 and -3.86 to -3.92 rad in the 9 s measured, the request
# 3.6 rad (this case, 10 runs, none fell). The bounds hold it within 20 % of each request.
MODEL_WALK_FORWARD = 200.0           # mm/s
MODEL_WALK_FORWARD_SPEED_MIN = 0.16  # m/s
MODEL_WALK_TURN = 0.4                # rad/s
MODEL_WALK_TURNED_MIN = 2.88         # rad in each turning leg, in the requested direction


def model_walk(args):
    """The model-based walk selected: forward, then turning on the spot one way and the
    other, each request straight out of the one before, without falling."""
    seconds = 32.0
    run = realcase.run(args, seconds, select=["Test:MotionRequest"], modules="modelwalk-modules.cfg",
                       trainer=KICK_OFF + [place_robot(*COURSE_START)],
                       debug=[(2.0, plain_walk(MODEL_WALK_FORWARD, 0, 0)),
                              (12.0, plain_walk(0, 0, MODEL_WALK_TURN)),
                              (22.0, plain_walk(0, 0, -MODEL_WALK_TURN))])
    walked = run.track.between(2.0, seconds)
    return realcase.finish("model-walk", run, [
        Figure("forward", rate(lambda s: s[-1].x - s[0].x)(run.track.between(4.0, 12.0)), "m/s",
               at_least=MODEL_WALK_FORWARD_SPEED_MIN),
        Figure("turned counter-clockwise", unwrapped_turn(run.track.between(13.0, 22.0)), "rad",
               at_least=MODEL_WALK_TURNED_MIN),
        Figure("turned clockwise", unwrapped_turn(run.track.between(23.0, seconds)), "rad",
               at_most=-MODEL_WALK_TURNED_MIN),
        Figure("lowest head", min((s.z for s in walked), default=None), "m",
               at_least=FALLEN_HEAD_Z)])


# ------------------------------------------------------------------ carrying the ball
# One player of the playing configuration with the ball 5 m ahead of it. The striker is
# player 9 (a lone player 1 would keep its goal); the ball lies 5 m before the opponent
# goal, where the striker kicks at the goal instead of dribbling on.
STRIKER = 9
BALL_AHEAD = 5.0             # m
REACH_KICK_ROBOT = (5.0, 0.0)
# The walk there takes about 12 s. The striker kicks at the goal with its strong kick: in
# 72 runs (24 each of robot types 0, 2 and 4) 11.7 to 15.0 s after the ball's placement
# (medians 12.7 to 13.3 s), the ball at 4.6 to 5.3 m/s, 4.8 to 5.4 m within 4 s; with the
# walk keeping 12 mm/s at its target (config/SkillMoveToPos.cfg) 11.6 to 13.6 s and 4.74 to
# 5.53 m in 12 runs. With the kick started farther from its spot or at the end of a quicker
# approach, the foot met the ball too near the toe or too far out, and 10 of 120 kicks went
# 1.5 to 2.4 m at up to 3.3 m/s (config/SkillKickParameters.0.cfg). The time bound lies well
# beyond the slowest.
REACH_KICK_SECONDS = 60.0
# A step that walks into the ball pushes it 0.1 to 1.1 m, well below.
KICKED_SPEED = 1.15          # m/s of the ball over 0.2 s: kicked, not pushed by a step
PUT_BACK_SPEED = 30.0        # m/s: no kick; the referee put the ball back (after a goal)
REACH_KICK_LIMIT = 50.0      # s from the ball's placement
KICK_CARRIES = 3.5           # m the ball goes within KICK_CARRY_SECONDS of the kick
KICK_CARRY_SECONDS = 4.0


def ball_speeds(samples, window=0.2):
    """[(t, m/s)]: the ball's speed over the `window` before each sample."""
    j = 0
    out = []
    for s in samples:
        while samples[j].t < s.t - window:
            j += 1
        a = samples[j]
        if s.t - a.t > 0.5 * window and a.ball and s.ball:
            speed = math.hypot(s.ball[0] - a.ball[0], s.ball[1] - a.ball[1]) / (s.t - a.t)
            if speed < PUT_BACK_SPEED:
                out.append((s.t, speed))
    return out


def reach_and_kick(args):
    """The striker, standing 5 m behind the ball in play, walks to the ball and kicks it
    (the ball faster than any step pushes it) without falling."""
    x, y = REACH_KICK_ROBOT
    dx, dy = getattr(args, "ball_offset", (0, 0))
    run = realcase.run(args, REACH_KICK_SECONDS,
                       agent_options=["SimSparkConnection.unum=%d" % STRIKER],
                       trainer=[(0.2, "(playMode PlayOn)"),
                                (PLACED_AT, "(agent (unum %d) (team Left) (move %g %g 0.4 -90))"
                                 % (STRIKER, x, y)),
                                (SETTLED_AT, "(ball (pos %g %g %g) (vel 0 0 0))"
                                 % (x + BALL_AHEAD + dx, y + dy, BALL_RADIUS))])
    play = [s for s in run.track.between(SETTLED_AT + 0.1, REACH_KICK_SECONDS) if s.ball]
    kicked = next((t for t, v in ball_speeds(play) if v >= KICKED_SPEED), None)
    until = kicked if kicked is not None else REACH_KICK_SECONDS
    carried = None
    if kicked is not None:
        # From a moment before the speed crossed the threshold, when the ball still lay.
        carried = ball_moved(run.track, kicked - 0.3, min(kicked + KICK_CARRY_SECONDS, REACH_KICK_SECONDS))
    return realcase.finish("reach-and-kick", run, [
        Figure("ball kicked after", kicked - SETTLED_AT if kicked is not None else None, "s",
               at_most=REACH_KICK_LIMIT),
        Figure("ball's way within %g s of the kick" % KICK_CARRY_SECONDS, carried, "m",
               at_least=KICK_CARRIES),
        Figure("lowest head until the kick",
               min((s.z for s in run.track.between(SETTLED_AT, until)), default=None), "m",
               at_least=FALLEN_HEAD_Z),
        Figure("ball's top speed", max((v for _, v in ball_speeds(play)), default=None), "m/s")])


# Dribbling: Test asks for the dribble skill towards the opponent goal; the robot stands
# at home with the ball just ahead of it. With the dribble's walk target 0.3 m ahead
# (config/SkillDribble.cfg) and the walk braking over 2 m, the ball was carried 5 m in 20.3
# to 25.3 s and stayed at the foot in 30 runs (robot types 0, 2 and 4): at most 0.38 m from
# the robot's head, 0.30 m at the start. With the target 0.15 m ahead and the walk braking
# over 1 m: 19 to 24 s, at most 0.30 m (types 0 and 2) and 0.73 m (type 4) in nine runs.
# With the target 1 m ahead the 0.61 m/s walk kicked it 1.15 to 1.34 m
# away in 3 of 16 runs.
DRIBBLE_BALL_AHEAD = 0.3     # m
DRIBBLE_DISTANCE = 5.0       # m the ball is carried
DRIBBLE_KEEP = 1.0           # m: the ball stays this near the robot while carried
DRIBBLE_SECONDS = 60.0


def dribble(args):
    """Dribbling towards the opponent goal carries the ball 5 m with the ball never more
    than DRIBBLE_KEEP from the robot, without falling."""
    start = (HOME_X + DRIBBLE_BALL_AHEAD, HOME_Y)
    run = realcase.run(args, DRIBBLE_SECONDS, select=["Test:SkillRequest"],
                       agent_options=["Test.dribble=1"],
                       trainer=KICK_OFF + [place_robot(HOME_X, HOME_Y),
                                           (SETTLED_AT, "(ball (pos %g %g %g) (vel 0 0 0))"
                                            % (start + (BALL_RADIUS,)))])
    play = [s for s in run.track.between(SETTLED_AT + 0.1, DRIBBLE_SECONDS) if s.ball]
    carried = next((s.t for s in play if math.hypot(s.ball[0] - start[0], s.ball[1] - start[1])
                    >= DRIBBLE_DISTANCE), None)
    stretch = [s for s in play if s.t <= (carried or DRIBBLE_SECONDS)]
    return realcase.finish("dribble", run, [
        Figure("ball carried %g m after" % DRIBBLE_DISTANCE,
               carried - SETTLED_AT if carried is not None else None, "s",
               at_most=DRIBBLE_SECONDS - SETTLED_AT),
        Figure("ball farthest from the robot",
               max((math.hypot(s.ball[0] - s.x, s.ball[1] - s.y) for s in stretch), default=None),
               "m", at_most=DRIBBLE_KEEP),
        Figure("lowest head", min((s.z for s in stretch), default=None), "m",
               at_least=FALLEN_HEAD_Z)])


# ------------------------------------------------------------------ team
TEAM_SIZE = 4
KICK_OFF_AT = 3.0            # the players have beamed to their kick-off places by then
TEAM_LIMIT = 90.0            # s from kick-off
OPPONENT_HALF_MARGIN = 1.0   # m beyond the centre line


def team(args):
    """Four players alone on the field, kick-off for them: the ball gets into the
    opponent half within 90 s."""
    seconds = KICK_OFF_AT + TEAM_LIMIT
    run = realcase.run(args, seconds, players=TEAM_SIZE,
                       trainer=[(KICK_OFF_AT, "(playMode KickOff_Left)")])
    play = [s for s in run.track.between(KICK_OFF_AT, seconds) if s.ball is not None]
    there = next((s for s in play if s.ball[0] > OPPONENT_HALF_MARGIN), None)
    return realcase.finish("team", run, [
        Figure("ball %g m into the opponent half after" % OPPONENT_HALF_MARGIN,
               there.t - KICK_OFF_AT if there else None, "s", at_most=TEAM_LIMIT),
        Figure("ball's deepest x", max((s.ball[0] for s in play), default=None), "m")])


# ------------------------------------------------------------------ full team
FULL_TEAM = 11
BEAMED_BY = 4.0              # s: every player has beamed to its place (before kick-off)
FULL_TEAM_SECONDS = 6.0
SPOT_TOLERANCE = 0.3         # m between the head and the formation spot
HALF_FIELD = (15.0, 10.0)    # m: half the field's length and width


def team_robot_types(source):
    """The robot type of each player number as start-team.sh assigns it: {unum: type}."""
    with open(os.path.join(source, "start-team.sh")) as f:
        line = next(l for l in f if l.startswith("robot_types=("))
    words = line[line.index("(") + 1:line.index(")")].split()
    return {unum: int(words[unum]) for unum in range(1, FULL_TEAM + 1)}


def formation_spots(source):
    """{unum: (x, y)} (m, own team frame): where the players beam to before kick-off."""
    keys = config_values(os.path.join(source, "config", "BeforeKickOff.cfg"))
    return {u: (float(keys["kickOffPos_%d_x" % u]) * HALF_FIELD[0],
                float(keys["kickOffPos_%d_y" % u]) * HALF_FIELD[1])
            for u in range(1, FULL_TEAM + 1)}


def full_team(args):
    """Eleven players with the robot types of start-team.sh against eleven standing
    opponents of the same types: the server admits all 22, and before the kick-off
    each of ours stands on its formation spot."""
    types = team_robot_types(args.source)
    word = "$(echo '%s' | cut -d' ' -f{unum})" % " ".join(str(types[u]) for u in sorted(types))
    run = realcase.run(args, FULL_TEAM_SECONDS, players=FULL_TEAM, robot_type=word,
                       opponents=("Standing", ["Test:MotionRequest"]))
    admitted = set(run.summary["monitor"]["robots"]) if run.summary else set()
    failures = ["%s %d was not admitted" % (side, u) for side in ("left", "right")
                for u in range(1, FULL_TEAM + 1) if "%s %d" % (side, u) not in admitted]
    spots = formation_spots(args.source)
    off_spot = []
    worst = 0.0
    for unum in range(1, FULL_TEAM + 1):
        sample = realcase.read_track(run.out, 2 * (unum - 1)).at(BEAMED_BY)
        if sample is None:
            off_spot.append("player %d: no ground truth" % unum)
            continue
        miss = math.hypot(sample.x - spots[unum][0], sample.y - spots[unum][1])
        worst = max(worst, miss)
        if miss > SPOT_TOLERANCE or sample.z < STANDING_HEAD_Z:
            off_spot.append("player %d (type %d) at (%.2f, %.2f), head %.2f m, not standing on "
                            "its spot (%.2f, %.2f)" % (unum, types[unum], sample.x, sample.y,
                                                       sample.z, spots[unum][0], spots[unum][1]))
    return realcase.finish("full-team", run, [
        Figure("robots admitted", float(len(admitted)), "", at_least=2 * FULL_TEAM),
        Figure("farthest from its spot", worst, "m", at_most=SPOT_TOLERANCE)],
        failures + off_spot)


CASES = {
    "stand": stand,
    "getup-back": lambda args: getup(args, "back"),
    "getup-front": lambda args: getup(args, "front"),
    "getup-left": lambda args: getup(args, "left"),
    "getup-right": lambda args: getup(args, "right"),
    "dive": dive,
    "keyframe-kick": keyframe_kick,
    "inwalk-kick": lambda args: inwalk_kick(args, 1),
    "inwalk-kick-strong": lambda args: inwalk_kick(args, 3),
    "kick-right": lambda args: kick_motion(args, 10),
    "kick-left": lambda args: kick_motion(args, 11),
    "kick-right-6m": lambda args: kick_motion(args, 12),
    "kick-left-6m": lambda args: kick_motion(args, 13),
    "kick2-left": lambda args: skill_kick(args, 2),
    "kick2-right": lambda args: skill_kick(args, 3),
    "groundtruth": groundtruth,
    "teammates-heard": teammates_heard,
    "walk-course": walk_course,
    "walk-turn-change": walk_turn_change,
    "walk-aside": walk_aside,
    "parametric-gait": parametric_gait,
    "turn-in-place": turn_in_place,
    "model-walk": model_walk,
    "reach-and-kick": reach_and_kick,
    "dribble": dribble,
    "team": team,
    "full-team": full_team,
}


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("case", choices=list(CASES))
    ap.add_argument("--agent", required=True, type=os.path.abspath, help="the built agent program")
    ap.add_argument("--source", required=True, help="the project's root (data folders)")
    ap.add_argument("--work", required=True, help="scratch folder of this case")
    ap.add_argument("--robot-type", type=int, choices=range(5), default=0,
                    help="the robot type of the players (default 0)")
    ap.add_argument("--ball-offset", type=float, nargs=2, default=(0.0, 0.0), metavar=("DX", "DY"),
                    help="m added to the ball's spot in the kick cases and reach-and-kick "
                         "(robot frame: the robots there face +x), for repeated trials that "
                         "try a kick or an approach around its spot")
    args = ap.parse_args(argv)
    realcase.require_server()
    return CASES[args.case](args)


if __name__ == "__main__":
    sys.exit(main())
