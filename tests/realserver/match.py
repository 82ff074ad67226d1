#!/usr/bin/env python3
"""One game of eleven against eleven in the real server, with the figures of a match.

Usage
  match.py --agent AGENT --source ROOT --work DIR [--opponents standing|self]
           [--seconds S] [--wall-per-sim-second W] [--names OURS,THEIRS]
           [--swap-folders]

Our eleven (robot types of start-team.sh) play S simulation seconds (default 300,
the server's half) after the kick-off, which the trainer gives to the left side 3 s
into the run, once every player stands on its spot. The opponents are eleven
standing players (our agent with Test as the MotionRequest provider) or eleven of
ours (the same agent and configuration); our team is "Veltrunes", theirs "Standing"
or "Rivals", unless --names says otherwise. Sides are the server's:
the team that connects first plays on the left, so our team may be on the right,
and a kick-off for the left side is then the opponents' kick-off.

Prints one JSON line: our side; the score from the game state the players hear;
the goals seen in the ground truth (the ball beyond a goal line between the posts),
each with the time since the kick-off and whose it is; the seconds the ball spent
in each half (ours and theirs); the ball's deepest x towards each goal; falls (the
head sinking below 0.25 m after standing) of each team; the free kicks awarded to
each team (the referee gives one when the taker of a kick-off or free kick touches the
ball again before any other player has); the seconds the game spent in restarts
(kick-offs, free kicks, pauses after goals); the seconds the ball lay still in play in
stretches of 4 s or more; each change of the play mode one of our players heard, with
the time since the kick-off; the run folder.
Not a test: games differ from run to run, and a few goals decide nothing.
"""
import argparse
import bisect
import json
import math
import os
import re
import sys

import cases
import realcase

KICK_OFF_AT = 3.0            # s of the run: every player has beamed to its spot
HALF_FIELD_LENGTH = 15.0     # m
HALF_GOAL_WIDTH = 1.05       # m
FALLEN_HEAD_Z = 0.25         # m
STANDING_HEAD_Z = 0.40       # m, a fallen robot that got its head this high is up again
RE_SCORE = re.compile(r"\(sl (\d+)\) \(sr (\d+)\)")
RE_PLAY_MODE = re.compile(r"\(time \(now ([-0-9.]+)\)\).*?\(pm ([A-Za-z_]+)\)")
BALL_STILL_MOVE = 0.002      # m between ground-truth samples: the ball lies still
BALL_STILL_SECONDS = 4.0     # s: a stretch this long or longer counts as the ball left alone


def goals(samples):
    """[(seconds since kick-off, "ours" or "theirs")]: each time the ball crosses a
    goal line between the posts, in our team's frame (the opponent goal at +x)."""
    found = []
    inside = None
    for s in samples:
        x, y = s.ball[0], s.ball[1]
        where = None
        if abs(y) < HALF_GOAL_WIDTH and abs(x) > HALF_FIELD_LENGTH:
            where = "ours" if x > 0 else "theirs"
        if where and inside is None:
            found.append((round(s.t - KICK_OFF_AT, 1), where))
        inside = where
    return found


def halves(samples):
    """(seconds in our half, seconds in the opponents' half) of the ball."""
    own = theirs = 0.0
    for a, b in zip(samples, samples[1:]):
        if a.ball[0] > 0:
            theirs += b.t - a.t
        else:
            own += b.t - a.t
    return own, theirs


def falls(track):
    """How often the head sank below fallen height after being up."""
    count, down = 0, False
    for s in track.samples:
        if s.z < FALLEN_HEAD_Z and not down:
            count, down = count + 1, True
        elif s.z > STANDING_HEAD_Z:
            down = False
    return count


def heard_score(proxy_log):
    """(left, right) from the last game state a player heard, or None."""
    score = None
    with open(proxy_log, encoding="latin-1") as f:
        for line in f:
            found = RE_SCORE.search(line)
            if found:
                score = (int(found.group(1)), int(found.group(2)))
    return score


def play_modes(proxy_log, t0):
    """[(run-clock seconds, play mode)]: every change of the play mode one player heard,
    dated on the run clock (t0: the simulation time at which it starts)."""
    found = []
    with open(proxy_log, encoding="latin-1") as f:
        for line in f:
            heard = RE_PLAY_MODE.search(line)
            if heard and (not found or found[-1][1] != heard.group(2)):
                found.append((float(heard.group(1)) - t0, heard.group(2)))
    return found


def free_kicks(modes, side):
    """(ours, theirs): the free kicks awarded to each team. In our games the referee gave
    them when the taker of a kick-off or free kick touched the ball a second time before
    anyone else had."""
    ours = theirs = 0
    for _, mode in modes:
        if mode in ("free_kick_left", "free_kick_right"):
            if mode.endswith(side or "left"):
                ours += 1
            else:
                theirs += 1
    return ours, theirs


def restart_seconds(modes, start, end):
    """Seconds between `start` and `end` (run clock) in which the play mode was not
    play on: kick-offs, free kicks and the other restarts, and the pauses after goals."""
    total = 0.0
    for (t, mode), following in zip(modes, modes[1:] + [(end, None)]):
        a, b = max(t, start), min(following[0], end)
        if mode != "PlayOn" and b > a:
            total += b - a
    return total


def in_play(modes):
    """A test of run-clock times: the play mode was play on then (always true without
    play modes)."""
    changes = [t for t, _ in modes]

    def test(t):
        i = bisect.bisect_right(changes, t) - 1
        if i < 0:
            return not modes  # before the first mode heard
        return modes[i][1] == "PlayOn"
    return test


def ball_still(samples, playing):
    """Seconds the ball lay still in play (playing: a test of run-clock times) in
    stretches of BALL_STILL_SECONDS or longer."""
    total = 0.0
    start = None
    for a, b in zip(samples, samples[1:]):
        moved = math.hypot(b.ball[0] - a.ball[0], b.ball[1] - a.ball[1])
        if moved < BALL_STILL_MOVE and playing(a.t) and playing(b.t):
            start = a.t if start is None else start
            continue
        if start is not None and a.t - start >= BALL_STILL_SECONDS:
            total += a.t - start
        start = None
    if start is not None and samples[-1].t - start >= BALL_STILL_SECONDS:
        total += samples[-1].t - start
    return total


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--agent", required=True, type=os.path.abspath, help="the built agent program")
    ap.add_argument("--source", required=True, help="the project's root (data folders)")
    ap.add_argument("--work", required=True, help="scratch folder of this game")
    ap.add_argument("--opponents", choices=("standing", "self"), default="standing")
    ap.add_argument("--seconds", type=float, default=300.0)
    ap.add_argument("--wall-per-sim-second", type=float, default=8.0,
                    help="wall-time allowance (22 players on a busy machine need more "
                         "than the tier's 3)")
    ap.add_argument("--connect-timeout", type=float, default=120.0,
                    help="wall seconds the 22 players may take to connect (on a loaded "
                         "machine the harness's 30 s are too few)")
    ap.add_argument("--names", metavar="OURS,THEIRS",
                    help="the two teams' names (a team's players run from a folder of "
                         "their own and play the same whatever the name)")
    ap.add_argument("--swap-folders", action="store_true",
                    help="the second team runs from play/, the first from play-opponents/ (with "
                         "--names, each of the three things that tell the teams apart can be "
                         "swapped on its own)")
    args = ap.parse_args(argv)
    names = [n.strip() for n in (args.names or "Veltrunes," + (
        "Standing" if args.opponents == "standing" else "Rivals")).split(",")]
    if len(names) != 2 or not all(names) or names[0] == names[1]:
        ap.error("--names needs two different names")
    realcase.require_server()
    realcase.WALL_PER_SIM_SECOND = args.wall_per_sim_second
    args.robot_type = 0
    types = cases.team_robot_types(args.source)
    word = "$(echo '%s' | cut -d' ' -f{unum})" % " ".join(str(types[u]) for u in sorted(types))
    opponents = (names[1], ["Test:MotionRequest"] if args.opponents == "standing" else [])
    run = realcase.run(args, KICK_OFF_AT + args.seconds, players=cases.FULL_TEAM, robot_type=word,
                       opponents=opponents, trainer=[(KICK_OFF_AT, "(playMode KickOff_Left)")],
                       harness_options=["--connect-timeout", str(args.connect_timeout)],
                       team_name=names[0],
                       swap_folders=args.swap_folders)
    game = [s for s in run.track.between(KICK_OFF_AT, KICK_OFF_AT + args.seconds) if s.ball is not None]
    side = run.summary["agents"][0]["assigned"]["side"] if run.summary else None
    score = heard_score(os.path.join(run.out, "agent-0.log")) if run.summary else None
    if score and side == "right":
        score = (score[1], score[0])
    own, theirs = halves(game)
    modes = []
    if run.summary and run.summary["run"].get("clock_start_sim_time") is not None:
        modes = play_modes(os.path.join(run.out, "agent-0.log"), run.summary["run"]["clock_start_sim_time"])
    # Agents alternate between the teams: even indices are ours.
    team_falls = [sum(falls(realcase.read_track(run.out, i)) for i in range(first, 2 * cases.FULL_TEAM, 2))
                  for first in (0, 1)]
    print(json.dumps({
        "opponents": args.opponents,
        "side": side,
        "score_ours_theirs": score,
        "goals": goals(game),
        "ball_seconds_own_half": round(own, 1),
        "ball_seconds_opponent_half": round(theirs, 1),
        "ball_deepest_x": round(max((s.ball[0] for s in game), default=0.0), 2),
        "ball_shallowest_x": round(min((s.ball[0] for s in game), default=0.0), 2),
        "falls_ours_theirs": team_falls,
        "free_kicks_ours_theirs": list(free_kicks(modes, side)),
        "restart_seconds": round(restart_seconds(modes, KICK_OFF_AT, KICK_OFF_AT + args.seconds), 1),
        "ball_still_seconds": round(ball_still(game, in_play(modes)), 1),
        "play_modes": [[round(t - KICK_OFF_AT, 1), mode] for t, mode in modes],
        "problems": run.problems(),
        "run": run.out}))
    return 0 if run.summary else 1


if __name__ == "__main__":
    sys.exit(main())
