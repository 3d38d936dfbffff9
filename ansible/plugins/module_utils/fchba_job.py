# -*- coding: utf-8 -*-
"""A detached run of the program: a job that neither a lost SSH connection, nor the end of
the module, nor a stop signal to all of its processes cuts short.

The contract between the module run that starts a job and the later ones that wait for it:

- A job is named by its id, 32 lowercase hexadecimal digits, and lives in the folder .jobs of
  the package root (made 0700). Starting and waiting both reach it only through folders that
  fchba_trust judged, from / down.
- ID.running is there from the start until the result is written. It holds the wrapper's
  process id and the start time the kernel gives that process ("PID TICKS"), so that another
  process that later gets the same id is not taken for the job.
- ID.json is the result, Run.as_dict(). Both files are written under the name with .part
  added and renamed, so each is whole or absent, and ID.running is removed only after the
  result is there: while the job is known, one of the two files is.
- start() returns the id once the wrapper has written ID.running. The wrapper runs in a
  session of its own; TERM, HUP and INT are only noted until it has written the result, as
  the program itself does while it flashes, so that a service stop, which signals every
  process, still leaves the result. Then the wrapper ends.
- wait() returns the result once it is there and removes it: a result is taken once. It
  returns None while the wrapper still lives after the given time. It raises Lost when there
  is neither a live wrapper nor a result (the job was killed outright, or its files were
  removed); what the run did is then in the host's component log and history. It looks every
  0.1 s; in the process that started the job it also wakes as the wrapper ends, through a
  pipe whose write end only the wrapper holds.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import errno
import json
import os
import select
import signal
import time
import uuid

from ansible_collections.fchba.update.plugins.module_utils import fchba_trust
from ansible_collections.fchba.update.plugins.module_utils.fchba_history import HISTORY
from ansible_collections.fchba.update.plugins.module_utils.fchba_log import COMPONENT_LOG
from ansible_collections.fchba.update.plugins.module_utils.fchba_run import Program, Run

JOBS = ".jobs"
RUNNING = ".running"
RESULT = ".json"
PARTIAL = ".part"
# What a stop sends; the wrapper outlives them until the result is written.
STOPS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)
_LOOK = 0.1
# Per job this process started: the read end of the pipe its wrapper holds until it ends.
_ENDS = {}


class Lost(Exception):
    """Neither the job's wrapper nor its result is on the host."""

    def __init__(self, job):
        super(Lost, self).__init__(job)
        self.job = job

    def __str__(self):
        return ("the detached run (job %s) was lost: neither its process nor its result is on "
                "the host; what it did is in the host's %s and %s"
                % (self.job, COMPONENT_LOG, HISTORY))


def _check_id(job):
    if not job or len(job) != 32 or any(c not in "0123456789abcdef" for c in job):
        raise ValueError("not a job id: %r" % job)


def _open_jobs(root, create=False):
    return fchba_trust.open_folder(os.path.join(root, JOBS), "job folder of %s" % root,
                                   create=create)


def _start_ticks(pid):
    """The process's state and start time, or None when there is no such process."""
    try:
        with open("/proc/%d/stat" % pid, encoding="utf-8", errors="replace") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (IOError, OSError, IndexError):
        return None
    return fields[0], fields[19]


def _write(jobs, name, text):
    partial = name + PARTIAL
    fd = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC,
                 0o600, dir_fd=jobs)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.rename(partial, name, src_dir_fd=jobs, dst_dir_fd=jobs)


def _read(jobs, name):
    try:
        fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC, dir_fd=jobs)
    except OSError as e:
        if e.errno == errno.ENOENT:
            return None
        raise
    with os.fdopen(fd) as f:
        return f.read()


def _remove(jobs, name):
    try:
        os.unlink(name, dir_fd=jobs)
    except OSError as e:
        if e.errno != errno.ENOENT:
            raise


def _note(_signum, _frame):
    pass


def _wrapper(program, args, jobs, job, ready):
    """The job's own process: records itself, runs the program, writes the result."""
    state = _start_ticks(os.getpid())
    _write(jobs, job + RUNNING, "%d %s\n" % (os.getpid(), state[1]))
    os.close(ready)
    run = program.run(args)
    _write(jobs, job + RESULT, json.dumps(run.as_dict()))
    _remove(jobs, job + RUNNING)


def start(argv, package, root):
    """Starts argv (the program's path, then its arguments) in the package folder as a job, once
    both paths and the job folder were judged (else fchba_trust.Untrusted); returns its id."""
    jobs = _open_jobs(root, create=True)
    try:
        program = Program(argv[0], package)
    except BaseException:
        os.close(jobs)
        raise
    job = uuid.uuid4().hex
    wait_for, ready = os.pipe()
    # Not inherited by the program: os.pipe() makes both ends close on exec.
    ended, ends = os.pipe()
    child = os.fork()
    if child:
        program.close()
        os.close(jobs)
        os.close(ready)
        os.close(ends)
        # The wrapper closes its end once ID.running is written, or when it ends before that.
        os.read(wait_for, 1)
        os.close(wait_for)
        os.waitpid(child, 0)
        _ENDS[job] = ended
        return job
    try:
        os.close(wait_for)
        os.close(ended)
        os.setsid()
        for signum in STOPS:
            signal.signal(signum, _note)
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        if os.fork() == 0:
            _wrapper(program, argv[1:], jobs, job, ready)
    finally:
        os._exit(0)


def _lives(jobs, job):
    record = _read(jobs, job + RUNNING)
    try:
        pid, ticks = record.split()
        found = _start_ticks(int(pid))
    except (AttributeError, ValueError):
        return False
    return found is not None and found[0] != "Z" and found[1] == ticks


def _take(jobs, job):
    text = _read(jobs, job + RESULT)
    if text is None:
        return None
    _remove(jobs, job + RESULT)
    return Run.from_dict(json.loads(text))


def wait(root, job, seconds):
    """The job's run once it has ended, or None when it still runs after the given time;
    raises Lost when it neither runs nor left a result, ValueError for a malformed id, and
    fchba_trust.Untrusted when the job folder cannot be trusted."""
    _check_id(job)
    try:
        jobs = _open_jobs(root)
    except fchba_trust.Untrusted as e:
        if e.reason == fchba_trust.MISSING:
            raise Lost(job)
        raise
    try:
        deadline = time.monotonic() + seconds
        while True:
            run = _take(jobs, job)
            if run is not None:
                _forget(job)
                return run
            if not _lives(jobs, job):
                _forget(job)
                # It may have written the result just now, and ended.
                run = _take(jobs, job)
                if run is not None:
                    return run
                _remove(jobs, job + RUNNING)
                raise Lost(job)
            now = time.monotonic()
            if now >= deadline:
                return None
            _pause(job, min(_LOOK, deadline - now))
    finally:
        os.close(jobs)


def _pause(job, seconds):
    """Until the next look; shorter when this process started the job and its wrapper ends."""
    ended = _ENDS.get(job)
    if ended is None:
        time.sleep(seconds)
    elif select.select([ended], [], [], seconds)[0]:
        # The wrapper has ended: from now on its files say all there is.
        _forget(job)


def _forget(job):
    ended = _ENDS.pop(job, None)
    if ended is not None:
        os.close(ended)
