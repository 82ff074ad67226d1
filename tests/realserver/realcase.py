"""Running one real-physics case: the built agent against the real simulation server.

A case starts the agent (one or more players) in a scratch copy of the project's
data folders, drives the run through realserver.py (trainer commands on the
monitor port, debug commands to the agent's debug port) and judges what the robot
did by the ground truth the server sends to monitors, never by the agent's own
beliefs. Times are simulation seconds on the run clock: in sync mode the physics
does not depend on how busy the machine is, only the wall time does.
"""
import json
import math
import os
import shlex
import shutil
import subprocess
import sys

import patch_modules

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "realserver.py")

SKIP = 77                    # ctest's SKIP_RETURN_CODE for the tier: no server to run against
HARNESS_NO_SERVER = 3
DATA_FOLDERS = ("config", "actions", "Kicks", "motions")
SERVER_SOURCE = "https://gitlab.com/robocup-sim/SimSpark"

# Wall seconds allowed per simulation second of a run. Unloaded, four players run
# about three times faster than real time and one player ten times; on two cores
# shared with the rest of the test suite a run may take ten times longer than that.
WALL_PER_SIM_SECOND = 3.0
WALL_START = 60.0            # server start and the players' connections


def require_server():
    """Exits with SKIP, saying why and where to get a server, when none is installed."""
    named = os.environ.get("RCSSSERVER3D")
    found = named if named else shutil.which("rcssserver3d")
    if found and os.path.isfile(found) and os.access(found, os.X_OK):
        return
    why = "RCSSSERVER3D=%s is no program" % named if named else "no rcssserver3d on PATH"
    print("SKIPPED: %s; the real-physics cases need the 3D soccer simulation server "
          "(rcssserver3d on SimSpark, %s) on PATH or named by RCSSSERVER3D"
          % (why, SERVER_SOURCE))
    sys.exit(SKIP)


class Sample:
    """One ground-truth sample of a player: head position (m, its team's frame), the
    unit vector its torso faces, the ball position (or None), the torso position (or
    None)."""
    __slots__ = ("t", "x", "y", "z", "forward", "ball", "torso")

    def __init__(self, t, x, y, z, forward, ball, torso=None):
        self.t, self.x, self.y, self.z, self.forward, self.ball = t, x, y, z, forward, ball
        self.torso = torso

    @property
    def heading(self):
        """The direction the torso faces (rad, the team's frame)."""
        return math.atan2(self.forward[1], self.forward[0])


class Track:
    """The ground truth of one player, dated on the run clock."""

    def __init__(self, samples):
        self.samples = samples

    def between(self, t0, t1):
        return [s for s in self.samples if t0 <= s.t <= t1]

    def at(self, t):
        """The first sample at or after t, or None."""
        return next((s for s in self.samples if s.t >= t), None)

    def last(self):
        return self.samples[-1] if self.samples else None


def read_track(out_dir, index=0):
    with open(os.path.join(out_dir, "summary.json")) as f:
        t0 = json.load(f)["run"]["clock_start_sim_time"]
    path = os.path.join(out_dir, "groundtruth-%d.log" % index)
    if t0 is None or not os.path.exists(path):
        return Track([])
    with open(path, encoding="latin-1") as f:
        samples = [parse_groundtruth_line(line, t0) for line in f]
    return Track([s for s in samples if s is not None])


def parse_groundtruth_line(line, t0):
    """A line "<wall> srv (time (now T)) (mypos x y z) ... (torsofwd x y z) (ballpos x y z)"."""
    words = line.replace("(", " ").replace(")", " ").split()
    values = {}
    for key, count in (("now", 1), ("mypos", 3), ("torsofwd", 3), ("ballpos", 3), ("torso", 3)):
        if key in words:
            i = words.index(key)
            values[key] = [float(v) for v in words[i + 1:i + 1 + count]]
    if "now" not in values or "mypos" not in values or "torsofwd" not in values:
        return None
    x, y, z = values["mypos"]
    return Sample(values["now"][0] - t0, x, y, z, values["torsofwd"], values.get("ballpos"),
                  values.get("torso"))


class Run:
    """One run of the harness: its summary and the ground truth of the first player."""

    def __init__(self, out_dir, seconds, summary):
        self.out = out_dir
        self.seconds = seconds
        self.summary = summary
        self.track = read_track(out_dir) if summary else Track([])

    def problems(self):
        """Why the run cannot be judged: the server, the harness or a player did not
        do its part."""
        s = self.summary
        if s is None:
            return ["the harness gave no summary (see %s)" % self.out]
        found = []
        if s.get("error"):
            found.append("harness: %s" % s["error"])
        reached = s["run"]["sim_seconds"]
        if reached < self.seconds - 0.5:
            found.append("the run stopped after %.1f of %.1f simulation seconds (%s)"
                         % (reached, self.seconds, s["run"]["stop_reason"]))
        for a in s["agents"]:
            out = os.path.join(self.out, "agent-%d.out" % a["index"])
            if not a["connected"] or a["exited_early"]:
                found.append("player %d: connected %s, exited early %s (status %s); see %s"
                             % (a["unum"], a["connected"], a["exited_early"],
                                a["exit_status"], out))
            elif a["full_effector_frames"] == 0:
                log = os.path.join(self.out, "agent-%d.log" % a["index"])
                found.append("player %d never moved a joint: it answered every server message "
                             "with a bare (syn)%s; see %s"
                             % (a["unum"], team_info_overtaken(log), log))
        for d in s["debug"]:
            if d.get("error"):
                found.append("debug command at %.1f s: %s" % (d["at"], d["error"]))
        if not self.track.samples:
            monitor = s["monitor"]
            found.append("no ground truth of player 1 (monitor: connected %s, error %s, "
                         "%d messages, %d full scenes, scene error %s, robots seen %s)"
                         % (monitor["connected"], monitor["error"], monitor["messages"],
                            monitor["full_scenes"], monitor["scene_error"],
                            monitor["robots"]))
        return found


def team_info_overtaken(proxy_log):
    """A note when the only server message naming the player's number and side (the
    game state's "(unum N) (team side)") was followed by the next message before the
    player answered: a player that reads both at once and keeps the later never learns
    who it is."""
    previous = None
    with open(proxy_log, encoding="latin-1") as f:
        for line in f:
            direction = line.split(" ", 2)[1:2]
            if previous is not None:
                if direction == ["srv"]:
                    return " (the message naming its number and side came right before " \
                           "the next one, with no answer between them)"
                if direction == ["agt"]:
                    return ""
            if direction == ["srv"] and "(GS (unum " in line:
                previous = line
    return ""


def prepare_workdir(source, work, select=(), modules=None):
    """A fresh working folder with copies of the data folders (the agent rewrites
    files in config/ where it runs); modules: a module configuration of config/ that
    replaces modules.cfg in the copy; select: "Module:Representation" providers to
    make selected in its copy of config/modules.cfg."""
    if os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name in DATA_FOLDERS:
        shutil.copytree(os.path.join(source, name), os.path.join(work, name))
    if modules:
        shutil.copyfile(os.path.join(work, "config", modules),
                        os.path.join(work, "config", "modules.cfg"))
    if select:
        patch_modules.main(os.path.join(work, "config", "modules.cfg"),
                           ["select:%s" % s for s in select])
    return work


def run(args, seconds, players=1, select=(), trainer=(), debug=(), opponents=None,
        robot_type=None, modules=None, agent_options=(), harness_options=(),
        team_name="Veltrunes", swap_folders=False):
    """Runs the harness for `seconds` of simulation time with players 1..players of
    one team (the left one); trainer and debug are lists of (time, command).
    opponents: (team name, "Module:Representation" selections) of a second team of
    as many players, run from a folder of its own. robot_type: a shell word giving
    the robot type (it may use {unum}); by default the command line's.
    modules: a module configuration of config/ to run instead of modules.cfg.
    agent_options: more "-c Module.key=value" settings for every player;
    harness_options: more options of realserver.py (e.g. --agent-groundtruth).
    team_name: the first team's name; swap_folders: the first
    team runs from the opponents' folder and the second from "play".
    args: the command line's agent, source and work folders and robot type."""
    teams = [(team_name, "play", select)]
    if opponents:
        teams.append((opponents[0], "play-opponents", opponents[1]))
    for _, folder, selected in teams:
        play = prepare_workdir(args.source, os.path.join(args.work, folder), selected, modules)
    # The harness gives agent i to team i mod 2: the parity of {index} tells the
    # teams apart whatever their names.
    first_team = "[ $(({index} % 2)) = 0 ]"
    if opponents:
        # Each team's players start in a folder of their own.
        play = os.path.join(args.work, "play") + '"$(%s %s echo -opponents)"' % (
            first_team, "&&" if swap_folders else "||")
    else:
        play = shlex.quote(play)
    out = os.path.join(args.work, "run")
    if os.path.exists(out):
        shutil.rmtree(out)
    # Every player asks the system for its debug port and the harness finds the one
    # the first player listens on: a port picked here and bound by the agent seconds
    # later can meanwhile be taken by a case running side by side, whose listener then
    # swallows our debug commands.
    command = ("cd %s && exec %s -c SimSparkConnection.ip=127.0.0.1 "
               "-c SimSparkConnection.port={port} -c SimSparkConnection.unum={unum} "
               "-c SimSparkConnection.teamname={team} -c DebugModule.port=0 "
               "-c SimSparkConnection.robotType=%s"
               % (play, shlex.quote(args.agent),
                  robot_type if robot_type is not None else args.robot_type))
    for option in agent_options:
        command += " -c %s" % shlex.quote(option)
    # --join-together: a player joining a running simulation in sync mode can stall
    # the server, so all players join at once
    argv = [sys.executable, HARNESS, "--agent", command,
            "--agents", str(players * len(teams)),
            "--teams", ",".join(name for name, _, _ in teams), "--seconds", str(seconds),
            "--wall-limit", str(seconds * WALL_PER_SIM_SECOND + WALL_START),
            "--sync", "--fast", "--groundtruth", "--monitor", "--debug-port", "0",
            "--join-together",
            "--out", out] + list(harness_options)
    for t, cmd in trainer:
        argv += ["--trainer", "%g:%s" % (t, cmd)]
    for t, cmd in debug:
        argv += ["--debug", "%g:%s" % (t, cmd)]
    for attempt in range(SPOILED_RUN_STARTS):
        if attempt:
            shutil.rmtree(out, ignore_errors=True)
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True)
        if done.returncode == HARNESS_NO_SERVER:
            require_server()
        try:
            summary = json.loads(done.stdout)
        except ValueError:
            summary = None
            sys.stdout.write(done.stderr[-2000:])
        if attempt == SPOILED_RUN_STARTS - 1 or not server_spoiled_run(summary):
            break
        # With many players joining at once on a busy machine the server now and then
        # never starts stepping in sync mode, though every player answered what it got,
        # its physics solver gets stuck on one of the first steps, or it drops a player
        # before admitting it: that is the server's, not the players', and the run is
        # started once more.
        print("the server spoiled the run (%s after %.2f simulation seconds%s); "
              "running it once more" % (summary["run"]["stop_reason"], summary["run"]["sim_seconds"],
                                        ", a player dropped before it was admitted"
                                        if player_dropped(summary) else ""))
    return Run(out, seconds, summary)


# How often a run the server spoiled is started in all. Once more was not always enough:
# with three games of 22 players side by side, a game's first start stalled and its
# second lost a player before the server admitted it; without that player the kick-off
# never came.
SPOILED_RUN_STARTS = 3


def player_dropped(summary):
    """The server dropped a player before it gave it a side and number."""
    return any(a.get("dropped_unadmitted") for a in summary.get("agents", []))


def server_spoiled_run(summary):
    """The server spoiled the run: it dropped a player it had not yet given a side and
    number (the run went on without it), or the run ended before the server had stepped
    half a simulation second and either the server stopped stepping (its physics stuck;
    a player it dropped meanwhile has exited) or every started player connected and
    none exited by itself."""
    if not summary or "run" not in summary:
        return False
    if player_dropped(summary):
        return True
    run = summary["run"]
    if run.get("stop_reason") not in ("no-perception", "wall-time", "stalled") or (run.get("sim_seconds") or 0.0) >= 0.5:
        return False
    if run.get("stop_reason") == "stalled":
        return True
    return all(a.get("connected") and not a.get("exited_early") for a in summary.get("agents", []))


# The kick skill measures the ball from the point between the feet (the ground frame of
# the body model), which in the stand pose lies this far ahead of the torso, the point
# that the trainer's "move" places (3.44 cm for robot types 0, 2 and 4, the same by the
# body model and by the feet the server shows its monitors).
FEET_AHEAD_OF_TORSO = 0.034  # m


def kick_record_ball(source, robot_type, motion):
    """Where to lay the ball, relative to the torso of a robot placed by the trainer and
    standing in its stand pose, so that it lies at the spot of the robot type's kick
    record for this kick motion (kick<M>_foot.x/.y, m, relative to the feet)."""
    keys = {}
    path = os.path.join(source, "config", "SkillKickParameters.%d.cfg" % robot_type)
    with open(path) as f:
        for line in f:
            key, eq, value = line.strip().partition("=")
            if eq and not key.startswith("#"):
                keys[key.strip()] = value.strip()
    return (float(keys["kick%d_foot.x" % motion]) + FEET_AHEAD_OF_TORSO,
            float(keys["kick%d_foot.y" % motion]))


def set_motion(**fields):
    """A debug command that changes fields of the MotionRequest; a field's path in its
    text form is written with "__" for ".", e.g. complexWalkRequest__speed__x."""
    changes = " ".join("%s=%s" % (k.replace("__", "."), v) for k, v in fields.items())
    return "setfield representation:MotionRequest " + changes


class Figure:
    """A measured figure of a case, with the bound it must keep (None: reported only)."""

    def __init__(self, name, value, unit, at_least=None, at_most=None):
        self.name, self.value, self.unit = name, value, unit
        self.at_least, self.at_most = at_least, at_most

    def failure(self):
        if self.at_least is None and self.at_most is None:
            return None
        if self.value is None:
            return "%s: not reached" % self.name
        if self.at_least is not None and self.value < self.at_least:
            return "%s: %.3f %s, below %g" % (self.name, self.value, self.unit, self.at_least)
        if self.at_most is not None and self.value > self.at_most:
            return "%s: %.3f %s, above %g" % (self.name, self.value, self.unit, self.at_most)
        return None

    def __str__(self):
        value = "none" if self.value is None else "%.3f" % self.value
        bound = ""
        if self.at_least is not None:
            bound = " (at least %g)" % self.at_least
        elif self.at_most is not None:
            bound = " (at most %g)" % self.at_most
        return "%s %s %s%s" % (self.name, value, self.unit, bound)


def finish(name, run, figures, failures=()):
    """Prints the case's figures and what failed; the exit status for ctest."""
    failed = run.problems() + [f.failure() for f in figures if f.failure()] + list(failures)
    print("%s: %s" % (name, "; ".join(str(f) for f in figures)))
    for reason in failed:
        print("  FAILED: %s" % reason)
    print("  %s; run folder %s" % ("failed" if failed else "passed", run.out))
    return 1 if failed else 0
