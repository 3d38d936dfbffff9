# -*- coding: utf-8 -*-
"""One run of the program, through the folders that were judged for it."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import subprocess

from ansible_collections.fchba.update.plugins.module_utils import fchba_trust
from ansible_collections.fchba.update.plugins.module_utils.fchba_log import LogPart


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


class Program(object):
    """The program and the package folder it runs in, opened once every folder from / down to
    them was judged: the run changes into the folder by its descriptor and starts ./program,
    so a path swapped after the check changes nothing about what runs. Raises
    fchba_trust.Untrusted where a path cannot be trusted."""

    def __init__(self, program, package):
        self.package = fchba_trust.open_folder(package, "package folder %s" % package)
        try:
            self.folder, name = fchba_trust.open_file(program, "program %s" % program)
        except BaseException:
            os.close(self.package)
            raise
        here, there = os.fstat(self.package), os.fstat(self.folder)
        if (here.st_dev, here.st_ino) == (there.st_dev, there.st_ino):
            self.executable = self.argv0 = "./" + name
            self.keep = ()
        else:
            # A program kept outside the package runs from its judged folder's descriptor.
            self.executable = "/proc/self/fd/%d/%s" % (self.folder, name)
            self.argv0 = program
            self.keep = (self.folder,)

    def _enter(self):
        # In the child, just before the program starts.
        os.fchdir(self.package)

    def run(self, args):
        """Runs the program with args and closes what was opened for it."""
        log = LogPart()
        try:
            p = subprocess.run([self.argv0] + list(args), executable=self.executable,
                               preexec_fn=self._enter, pass_fds=self.keep,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, check=False)
        except (OSError, subprocess.SubprocessError) as e:
            return Run(error=str(e))
        finally:
            self.close()
        return Run(p.returncode, p.stdout.decode("utf-8", "replace"),
                   p.stderr.decode("utf-8", "replace"), log.read())

    def close(self):
        """Closes what was opened for the run; a second call does nothing."""
        for fd in (self.package, self.folder):
            if fd is not None:
                os.close(fd)
        self.package = self.folder = None


def run(argv, package):
    """Runs argv (the program's path, then its arguments) in the package folder, once both
    were judged; raises fchba_trust.Untrusted instead."""
    return Program(argv[0], package).run(argv[1:])
