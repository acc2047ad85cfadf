#!/usr/bin/env python3
"""Runs a Windows program under Wine and ends with the exit status of the last run of it.

A program that restarts itself (the exception component's restart) starts a new process
of itself and ends; under Wine the new one runs on as an orphan of the first, so plain
`wine` would return at once with the first run's status while the next run goes on
writing to the terminal. This runs the command as the reaper of every process it leaves
behind (the Linux child subreaper), waits for all of them, and ends with the status of the
last one that was the program, known by its process name: Wine names a program's
process after its file (as much of it as a process name holds, 15 characters).
Usage: follow-restarts.py wine <program.exe> [arguments...]"""
import ctypes
import os
import signal
import sys

PR_SET_CHILD_SUBREAPER = 36


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


def children():
    me = str(os.getpid())
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[1] == me:
                    yield int(pid)
        except OSError:
            pass


def forward(number, _frame):
    """A signal meant for the program reaches whatever of it still runs."""
    for pid in children():
        try:
            os.kill(pid, number)
        except OSError:
            pass


def main():
    command = sys.argv[1:]
    program = os.path.basename(command[1].replace("\\", "/"))[:15].lower() if len(command) > 1 else ""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    first = os.fork()
    if first == 0:
        try:
            os.execvp(command[0], command)
        finally:
            os._exit(127)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, forward)
    status = 127
    while True:
        try:
            # Looked at before it is reaped, while its name can still be read.
            ended = os.waitid(os.P_ALL, 0, os.WEXITED | os.WNOWAIT)
        except ChildProcessError:
            return status
        name = process_name(ended.si_pid).lower()
        _, raw = os.waitpid(ended.si_pid, 0)
        if ended.si_pid == first or name == program:
            status = os.waitstatus_to_exitcode(raw)
            status = status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main())
