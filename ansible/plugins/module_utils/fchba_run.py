# -*- coding: utf-8 -*-
"""One run of the program: at once, or detached from the SSH session and waited for."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import subprocess
import time
import uuid

from ansible_collections.fchba.update.plugins.module_utils.fchba_log import LogPart

# The jobs of detached runs live beside the packages, in the same private folder.
JOBS = ".jobs"
_LOOK = 0.1


class Run(object):
    """What one run of the program left: exit code, output and its part of the component log.
    error is set instead when the program could not be started."""

    def __init__(self, rc=None, stdout="", stderr="", log="", error=None):
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr
        self.log = log
        self.error = error

    def as_dict(self):
        return dict(rc=self.rc, stdout=self.stdout, stderr=self.stderr, log=self.log,
                    error=self.error)

    @classmethod
    def from_dict(cls, data):
        return cls(data.get("rc"), data.get("stdout", ""), data.get("stderr", ""),
                   data.get("log", ""), data.get("error"))


def run(argv, cwd):
    log = LogPart()
    try:
        # The exit code is the result, not an error.
        p = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, check=False)
    except OSError as e:
        return Run(error=str(e))
    return Run(p.returncode, p.stdout.decode("utf-8", "replace"),
               p.stderr.decode("utf-8", "replace"), log.read())


def _job_path(root, job):
    if not job or any(c not in "0123456789abcdef" for c in job):
        raise ValueError("not a job id: %r" % job)
    return os.path.join(root, JOBS, job + ".json")


def start(argv, cwd, root):
    """Starts the run in a session of its own, so that neither a lost SSH connection nor the
    end of this module stops a flash; returns the job id to wait for."""
    jobs = os.path.join(root, JOBS)
    if not os.path.isdir(jobs):
        os.makedirs(jobs, 0o700)
    job = uuid.uuid4().hex
    path = _job_path(root, job)
    # Marks the job as known until its result is there.
    open(path + ".running", "w").close()
    child = os.fork()
    if child:
        os.waitpid(child, 0)
        return job
    try:
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        if os.fork() == 0:
            result = run(argv, cwd)
            partial = path + ".part"
            with open(partial, "w") as f:
                json.dump(result.as_dict(), f)
            os.rename(partial, path)
            os.remove(path + ".running")
    finally:
        os._exit(0)


def wait(root, job, seconds):
    """The job's run once it has ended, or None when it still runs after the given time."""
    path = _job_path(root, job)
    deadline = time.monotonic() + seconds
    while True:
        try:
            with open(path) as f:
                data = json.load(f)
        except (IOError, OSError):
            if not os.path.exists(path + ".running") and not os.path.exists(path):
                raise ValueError("no job %s on this host" % job)
            if time.monotonic() >= deadline:
                return None
            time.sleep(_LOOK)
            continue
        os.remove(path)
        return Run.from_dict(data)
