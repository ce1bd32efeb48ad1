#!/usr/bin/env python3
"""Runs a command on a terminal of its own, as a user's terminal window would.

    pty_session.py [--answer PROMPT TEXT] LOG COMMAND [ARGS...]

The command starts as the leader of a new session whose controlling terminal
is a fresh pseudo-terminal; everything it writes there goes to LOG. With
--answer, TEXT and a line end are typed once the command has written PROMPT.
SIGTERM closes the terminal, as closing the window does (the session gets
SIGHUP); then the command's exit status becomes this program's, or 124 when
it has not ended within 30 seconds of the hang-up.
"""
import os
import pty
import select
import signal
import sys
import time

args = sys.argv[1:]
prompt, answer = None, b""
if args[0] == "--answer":
    prompt, answer, args = args[1].encode(), args[2].encode() + b"\n", args[3:]
log_path, argv = args[0], args[1:]
hangup = []
signal.signal(signal.SIGTERM, lambda *_: hangup.append(1))

pid, master = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)

seen = b""
with open(log_path, "ab", buffering=0) as log:
    while not hangup:
        try:
            ready, _, _ = select.select([master], [], [], 0.2)
        except InterruptedError:
            continue
        if ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                data = b""
            if not data:
                break
            log.write(data)
            if prompt is not None:
                seen += data
                if prompt in seen:
                    os.write(master, answer)
                    prompt = None
os.close(master)

deadline = time.time() + 30
while time.time() < deadline:
    done, status = os.waitpid(pid, os.WNOHANG)
    if done:
        sys.exit(os.waitstatus_to_exitcode(status) & 0xFF)
    time.sleep(0.1)
sys.exit(124)
