#!/usr/bin/env python3
"""CPU time per server cycle of the playing agent in a real-time game.

Usage
  cyclecost.py --agent AGENT --source ROOT --work DIR [--rival-agent AGENT]
               [--long S] [--short S] [--repeat N]

Two of our players (shipped configuration, teams Veltrunes and Rivals) play one
against one in real time (the server's competition mode: no sync, no --fast), the
kick-off given 3 s into the run. Each player runs under /usr/bin/time, which
reports the CPU time (user + system) of the whole process when it ends; the
server messages it answered come from the harness's summary. A run of S seconds
costs start-up plus S * 50 cycles, so the cost of one cycle is the difference of
two runs' CPU times divided by the difference of their cycles (start-up cancels).
Runs of the given lengths (by default 150 and 60 s) are started side by side,
each with a server of its own; with --repeat they are repeated and every pair of
a long and a short run gives one figure per player. --rival-agent gives the
second team another build (say, the one before a change), so that both meet
the same game and the same load on the machine.

Prints one JSON line: per run its seconds, per player the CPU seconds and cycles,
and the CPU milliseconds per cycle of each player with their min/median/max.
The machine may be shared: CPU time, not wall time, is the measure.
"""
import argparse
import json
import os
import shlex
import statistics
import subprocess
import sys

import realcase

KICK_OFF_AT = 3.0   # s of the run
TEAMS = ("Veltrunes", "Rivals")


def start_run(args, seconds, tag):
    """Starts one real-time game of `seconds`; returns (process, its folder)."""
    work = os.path.join(args.work, tag)
    for team in TEAMS:
        realcase.prepare_workdir(args.source, os.path.join(work, "play-" + team))
    out = os.path.join(work, "run")
    timing = os.path.join(work, "time-{team}.txt")
    agent = ('"$([ {team} = %s ] && echo %s || echo %s)"'
             % (TEAMS[0], shlex.quote(args.agent), shlex.quote(args.rival_agent)))
    command = ("cd %s/play-{team} && exec /usr/bin/time -f '%%U %%S' -o %s %s "
               "-c SimSparkConnection.ip=127.0.0.1 -c SimSparkConnection.port={port} "
               "-c SimSparkConnection.unum={unum} -c SimSparkConnection.teamname={team} "
               "-c DebugModule.port=0"
               % (shlex.quote(work), shlex.quote(timing), agent))
    argv = [sys.executable, realcase.HARNESS, "--agent", command, "--agents", "2",
            "--teams", ",".join(TEAMS), "--seconds", str(seconds),
            "--wall-limit", str(seconds + 60), "--monitor", "--debug-port", "0",
            "--trainer", "%g:(playMode KickOff_Left)" % KICK_OFF_AT, "--out", out]
    log = open(os.path.join(work, "harness.txt"), "w")
    return subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=log, universal_newlines=True), work


def finish_run(process, work, seconds):
    """{team: (cpu seconds, cycles)} of a finished run, or None when it failed."""
    stdout, _ = process.communicate()
    try:
        summary = json.loads(stdout)
    except ValueError:
        return None
    players = {}
    for agent in summary.get("agents", []):
        team = agent.get("team")
        try:
            with open(os.path.join(work, "time-%s.txt" % team)) as f:
                user, system = (float(v) for v in f.read().split()[-2:])
        except (OSError, ValueError):
            return None
        players[team] = (user + system, agent.get("answered") or agent.get("server_messages"))
    return {"seconds": seconds, "players": players} if len(players) == len(TEAMS) else None


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--agent", required=True, type=os.path.abspath, help="the built agent program")
    ap.add_argument("--rival-agent", help="the second team's agent program (default: --agent)")
    ap.add_argument("--source", required=True, help="the project's root (data folders)")
    ap.add_argument("--work", required=True, help="scratch folder of the runs")
    ap.add_argument("--long", type=float, default=150.0, help="seconds of the long run")
    ap.add_argument("--short", type=float, default=60.0, help="seconds of the short run")
    ap.add_argument("--repeat", type=int, default=1, help="pairs of runs, one after the other")
    args = ap.parse_args(argv)
    realcase.require_server()
    args.agent = os.path.abspath(args.agent)
    args.rival_agent = os.path.abspath(args.rival_agent or args.agent)
    runs, per_cycle = [], {team: [] for team in TEAMS}
    for k in range(args.repeat):
        started = [(start_run(args, s, "%s-%d" % (name, k)), s)
                   for name, s in (("long", args.long), ("short", args.short))]
        pair = [finish_run(process, work, s) for (process, work), s in started]
        runs += pair
        if None in pair:
            continue
        for team in TEAMS:
            (cpu_long, cycles_long), (cpu_short, cycles_short) = (r["players"][team] for r in pair)
            if cycles_long > cycles_short:
                per_cycle[team].append(1000.0 * (cpu_long - cpu_short) / (cycles_long - cycles_short))
    figures = {team: {"ms_per_cycle": [round(v, 4) for v in values],
                      "min": round(min(values), 4), "median": round(statistics.median(values), 4),
                      "max": round(max(values), 4)}
               for team, values in per_cycle.items() if values}
    print(json.dumps({"runs": runs, "per_cycle": figures}))
    return 0 if figures else 1


if __name__ == "__main__":
    sys.exit(main())
