#!/usr/bin/env python3
"""Runs a command on a terminal of its own and answers its question there.

    pty_answer.py PROMPT ANSWER COMMAND [ARGS...]

The command's standard input, output and error are a fresh pseudo-terminal.
Once the command has written PROMPT there, ANSWER and a line end are typed.
Everything the command wrote goes to standard output; the exit status is
the command's, or 124 when it has not ended within 60 seconds.
"""
import os
import pty
import select
import sys
import time

prompt, answer, argv = sys.argv[1].encode(), sys.argv[2].encode(), sys.argv[3:]
pid, master = pty.fork()
if pid == 0:
    os.execvp(argv[0], argv)

seen, answered, deadline = b"", False, time.time() + 60
while time.time() < deadline:
    ready, _, _ = select.select([master], [], [], 0.2)
    if not ready:
        continue
    try:
        data = os.read(master, 4096)
    except OSError:
        data = b""
    if not data:
        break
    seen += data
    if not answered and prompt in seen:
        os.write(master, answer + b"\n")
        answered = True
sys.stdout.buffer.write(seen)
if time.time() >= deadline:
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    sys.exit(124)
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
