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
physics solver gets stuck on a step.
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

    def player(conn):
        # A perception per step once the player has sent its scene, each after the
        # player's answer to the last one (sync mode); then silence when stuck.
        if read_frame(conn) is None:
            return
        time.sleep(0.5)   # the harness starts its clock once the player has sent its init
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


def run_harness(work, steps, options):
    server = os.path.join(work, "server")
    with open(server, "w") as f:
        f.write("#!/bin/sh\nexec %s %s server \"$@\"\n" % (sys.executable, os.path.abspath(__file__)))
    os.chmod(server, 0o755)
    env = dict(os.environ, RCSSSERVER3D=server, STANDIN_STEPS=str(steps))
    out = os.path.join(work, "run")
    argv = [sys.executable, HARNESS, "--agent",
            "%s %s player {port}" % (sys.executable, os.path.abspath(__file__)),
            "--sync", "--fast", "--out", out] + options
    started = time.monotonic()
    done = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          universal_newlines=True, timeout=120)
    took = time.monotonic() - started
    try:
        return json.loads(done.stdout)["run"], took
    except (ValueError, KeyError):
        sys.stderr.write(done.stdout[-2000:] + done.stderr[-2000:])
        return None, took


# (what, steps before the stand-in gets stuck (0: never), harness options,
#  the stop reason expected, the most wall seconds the run may take)
CASES = [
    ("stuck after 10 steps", 10, ["--seconds", "60", "--wall-limit", "60", "--stall-timeout", "2"],
     "stalled", 20.0),
    ("stepping on", 0, ["--seconds", "1", "--wall-limit", "60", "--stall-timeout", "2"],
     "sim-time", 20.0),
    ("stuck, no stall timeout", 10, ["--seconds", "60", "--wall-limit", "4", "--stall-timeout", "0"],
     "wall-time", 20.0),
]


# Which ended runs a case starts once more (realcase.server_never_started): (what, the
# run's stop reason, simulation seconds reached, a player exited early, once more?)
RETRIES = [
    ("stuck on its first step, a player dropped", "stalled", 0.02, True, True),
    ("stuck later on", "stalled", 1.0, False, False),
    ("no perception, every player there", "no-perception", 0.0, False, True),
    ("no perception, a player exited", "no-perception", 0.0, True, False),
    ("ran to its end", "sim-time", 10.0, False, False),
]


def check_retries():
    sys.path.insert(0, HERE)
    import realcase
    failed = 0
    for what, reason, seconds, exited, expected in RETRIES:
        summary = {"run": {"stop_reason": reason, "sim_seconds": seconds},
                   "agents": [{"connected": True, "exited_early": False},
                              {"connected": True, "exited_early": exited}]}
        got = realcase.server_never_started(summary)
        failed += got != expected
        print("%s: %s: started once more %s (expected %s)"
              % ("ok" if got == expected else "FAILED", what, got, expected))
    return failed


def main():
    failed = check_retries()
    for what, steps, options, reason, most in CASES:
        with tempfile.TemporaryDirectory(prefix="harness-test-") as work:
            run, took = run_harness(work, steps, options)
        got = run and run.get("stop_reason")
        ok = got == reason and took <= most
        failed += not ok
        print("%s: %s, stop reason %s (expected %s), %.1f s of wall time (at most %.0f)"
              % ("ok" if ok else "FAILED", what, got, reason, took, most))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "server":
        standin_server(sys.argv[2:])
    elif len(sys.argv) > 2 and sys.argv[1] == "player":
        standin_player(sys.argv[2])
    else:
        sys.exit(main())
