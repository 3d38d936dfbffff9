# -*- coding: utf-8 -*-
"""This run's part of the component log."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

COMPONENT_LOG = "/var/zrk/Component.log"
# Every run of the program starts its part of the log with this line.
RUN_SEPARATOR = "-" * 51 + "\n"


class LogPart(object):
    """Remembers where the log ended before a run, to take what that run appended.

    The log is only ever appended to and holds every earlier run, and the kit's own output
    may contain lines of hyphens too, so searching backwards for the last separator could
    land inside this run or in an earlier one. Taking what was appended after the size seen
    before the run, from its first separator on, gives exactly this run's messages and kit
    output; anything written before that separator is not ours (the program writes nothing
    ahead of it).
    """

    def __init__(self, path=COMPONENT_LOG):
        self.path = path
        self.offset = self._size()

    def _size(self):
        try:
            return os.stat(self.path).st_size
        except OSError:
            return 0

    def read(self):
        try:
            with open(self.path, "rb") as log:
                # A log that shrank was replaced during the run: all of it is new.
                if os.fstat(log.fileno()).st_size >= self.offset:
                    log.seek(self.offset)
                data = log.read()
        except (IOError, OSError):
            return ""
        text = data.decode("utf-8", "replace")
        start = text.find(RUN_SEPARATOR)
        return text[start:] if start >= 0 else text
