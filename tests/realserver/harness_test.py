#!/usr/bin/env python3
"""The harness (realserver.py) against a stand-in server and player, so that it runs
without the real server: how a run ends when the server stops stepping, and which
ended runs a real-physics case starts once more.

usage: harness_test.py                 runs the cases, exit 0 when all pass
       harness_test.py server ARGS     the stand-in server (the harness starts it)
       harness_test.py player PORT     the stand-in player

The stand-in server listens on the agent and monitor ports it is given and sends
each player, from half a second after its scene on, a perception per step, 20 ms of
simulation time apart; after STANDIN_STEPS steps (environment; 0: never) it sends
nothing more and holds its connections open, as the real server does when its
physics solver gets stuck on a step. With STANDIN_DROP=1 it closes each player's
connection instead of its first perception, as the real server now and then does
with a player it has not yet given a side and number when many join at once.
"""
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = os.path.join(HERE, "realserver.py")
STEP = 0.02   # s of simulation time per step


def frame(text):
    data = text.encode()
    return struct.pack(">I", len(data)) + data


def read_frame(sock):
    head = b""
    while len(head) < 4:
        part = sock.recv(4 - len(head))
        if not part:
            return None
        head += part
    (n,) = struct.unpack(">I", head)
    body = b""
    while len(body) < n:
        part = sock.recv(n - len(body))
        if not part:
            return None
        body += part
    return body.decode("latin-1")


def standin_server(argv):
    ports = {argv[i]: int(argv[i + 1]) for i in range(len(argv) - 1) if argv[i].endswith("-port")}
    steps = int(os.environ.get("STANDIN_STEPS", "0"))
    drop = os.environ.get("STANDIN_DROP") == "1"

    def player(conn):
        # A perception per step once the player has sent its scene, each after the
        # player's answer to the last one (sync mode); then silence when stuck.
        if read_frame(conn) is None:
            return
        time.sleep(0.5)   # the harness starts its clock once the player has sent its init
        if drop:
            conn.close()
            return
        step = 0
        while steps == 0 or step < steps:
            step += 1
            conn.sendall(frame("(time (now %.2f))(GS (t 0.00) (pm BeforeKickOff))" % (100.0 + step * STEP)))
            if read_frame(conn) is None:
                return
        while read_frame(conn) is not None:
            pass

    def serve(listener, handler):
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=handler, args=(conn,), daemon=True).start()

    listeners = []
    for key in ("--agent-port", "--server-port"):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", ports[key]))
        s.listen(16)
        listeners.append(s)
    threading.Thread(target=serve, args=(listeners[1], lambda c: None), daemon=True).start()
    serve(listeners[0], player)


def standin_player(port):
    sock = socket.create_connection(("127.0.0.1", int(port)))
    sock.sendall(frame("(scene rsg/agent/nao/nao.rsg 0)"))
    sock.sendall(frame("(init (unum 1) (teamname Alpha))"))
    while read_frame(sock) is not None:
        sock.sendall(frame("(syn)"))


def run_harness(work, steps, options, drop=False):
    server = os.path.join(work, "server")
    with open(server, "w") as f:
        f.write("#!/bin/sh\nexec %s %s server \"$@\"\n" % (sys.executable, os.path.abspath(__file__)))
    os.chmod(server, 0o755)
    env = dict(os.environ, RCSSSERVER3D=server, STANDIN_STEPS=str(steps),
               STANDIN_DROP="1" if drop else "0")
    out = os.path.join(work, "run")
    argv = [sys.executable, HARNESS, "--agent",
            "%s %s player {port}" % (sys.executable, os.path.abspath(__file__)),
            "--sync", "--fast", "--out", out] + options
    started = time.monotonic()
    done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, timeout=120)
    took = time.monotonic() - started
    try:
        summary = json.loads(done.stdout)
        return summary["run"], summary["agents"][0]["dropped_unadmitted"], took
    except (ValueError, KeyError, IndexError):
        sys.stderr.write(done.stdout[-2000:] + done.stderr[-2000:])
        return None, None, took


# (what, steps before the stand-in gets stuck (0: never), the stand-in drops the player,
#  harness options, the stop reason expected, the player reported dropped, the most wall
#  seconds the run may take)
CASES = [
    ("stuck after 10 steps", 10, False,
     ["--seconds", "60", "--wall-limit", "60", "--stall-timeout", "2"], "stalled", False, 20.0),
    ("stepping on", 0, False,
     ["--seconds", "1", "--wall-limit", "60", "--stall-timeout", "2"], "sim-time", False, 20.0),
    ("stuck, no stall timeout", 10, False,
     ["--seconds", "60", "--wall-limit", "4", "--stall-timeout", "0"], "wall-time", False, 20.0),
    ("the player dropped", 0, True,
     ["--seconds", "60", "--wall-limit", "60", "--stall-timeout", "2"], "agents-exited", True, 20.0),
]


# Which ended runs a case starts once more (realcase.server_spoiled_run): (what, the
# run's stop reason, simulation seconds reached, a player exited early, the server
# dropped it, once more?)
RETRIES = [
    ("stuck on its first step, a player dropped", "stalled", 0.02, True, False, True),
    ("stuck later on", "stalled", 1.0, False, False, False),
    ("no perception, every player there", "no-perception", 0.0, False, False, True),
    ("no perception, a player exited", "no-perception", 0.0, True, False, False),
    ("ran to its end", "sim-time", 10.0, False, False, False),
    ("ran to its end, a player dropped unadmitted", "sim-time", 10.0, True, True, True),
]


def check_retries():
    sys.path.insert(0, HERE)
    import realcase
    failed = 0
    for what, reason, seconds, exited, dropped, expected in RETRIES:
        summary = {"run": {"stop_reason": reason, "sim_seconds": seconds},
                   "agents": [{"connected": True, "exited_early": False},
                              {"connected": True, "exited_early": exited,
                               "dropped_unadmitted": dropped}]}
        got = realcase.server_spoiled_run(summary)
        failed += got != expected
        print("%s: %s: started once more %s (expected %s)"
              % ("ok" if got == expected else "FAILED", what, got, expected))
    return failed


def main():
    failed = check_retries()
    for what, steps, drop, options, reason, dropped, most in CASES:
        with tempfile.TemporaryDirectory(prefix="harness-test-") as work:
            run, seen_dropped, took = run_harness(work, steps, options, drop)
        got = run and run.get("stop_reason")
        ok = got == reason and seen_dropped == dropped and took <= most
        failed += not ok
        print("%s: %s, stop reason %s (expected %s), dropped %s (expected %s), "
              "%.1f s of wall time (at most %.0f)"
              % ("ok" if ok else "FAILED", what, got, reason, seen_dropped, dropped, took, most))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "server":
        standin_server(sys.argv[2:])
    elif len(sys.argv) > 2 and sys.argv[1] == "player":
        standin_player(sys.argv[2])
    else:
        sys.exit(main())
