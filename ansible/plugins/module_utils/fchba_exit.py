# -*- coding: utf-8 -*-
"""What an exit code of fchba-update means for a play."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

# Signals end a flash tool with 128 + the signal number; Linux has 64 signal numbers.
_SIGNAL_BASE = 128
_SIGNAL_MAX = 64


class Outcome(object):
    """How one run of the program ends up in the task result."""

    def __init__(self, rc, meaning, failed=False, changed=False, reboot_required=False,
                 warning=None):
        self.rc = rc
        self.meaning = meaning
        self.failed = failed
        self.changed = changed
        self.reboot_required = reboot_required
        self.warning = warning


def update_outcome(rc, allow_no_adapter=False):
    """Maps the exit code of an update run (``/s``, maybe with ``/f``)."""
    if rc == 1:
        return Outcome(rc, "updated, reboot needed", changed=True, reboot_required=True)
    if rc == 2:
        return Outcome(rc, "up to date: no image needs an upgrade")
    if rc == 3:
        return Outcome(rc, "the flash kit performed no operation",
                       warning="the flash kit reported that it did nothing")
    if rc == 4:
        if allow_no_adapter:
            return Outcome(rc, "no supported adapter found",
                           warning="no supported adapter found; allowed on this host")
        return Outcome(rc, "no supported adapter found", failed=True)
    if rc == 7:
        return Outcome(rc, "failed: bad package, discovery or flash failure, or another run "
                           "in progress; see the component log", failed=True)
    if rc == 255:
        return Outcome(rc, "flash tool could not be started", failed=True)
    if _SIGNAL_BASE < rc <= _SIGNAL_BASE + _SIGNAL_MAX:
        return Outcome(rc, "flash tool ended by a signal (%d): adapter state unknown, do not "
                           "reboot blindly" % (rc - _SIGNAL_BASE), failed=True)
    if rc < 0:
        # subprocess reports a program that was itself killed as minus the signal number.
        return Outcome(rc, "fchba-update ended by signal %d: adapter state unknown, do not "
                           "reboot blindly" % -rc, failed=True)
    return Outcome(rc, "flash tool failed with its own code %d" % rc, failed=True)


def report_outcome(rc):
    """A report-only run (``/s /d FILE``) always ends with 3 when it got as far as the report."""
    if rc == 3:
        return Outcome(rc, "self-discovery report written")
    if rc == 7:
        return Outcome(rc, "failed before the report: bad package, discovery failure, or "
                           "another run in progress; see the component log", failed=True)
    if rc < 0:
        return Outcome(rc, "fchba-update ended by signal %d" % -rc, failed=True)
    return Outcome(rc, "unexpected exit code %d for a report-only run" % rc, failed=True)
