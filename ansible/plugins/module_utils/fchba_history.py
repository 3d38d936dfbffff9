# -*- coding: utf-8 -*-
"""The program's run history on a host: its last record, its last flash, and whether a flash
of a package still waits for the host's reboot.

The program appends one JSON object per run, on a line of its own, to HISTORY. A reader takes
the lines that parse and ignores the rest, such as a torn last line of a run that was cut
short.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

HISTORY = "/var/zrk/history.jsonl"
BOOT_ID = "/proc/sys/kernel/random/boot_id"
# A record is a few hundred bytes: the tail holds thousands of runs, more than one boot makes.
TAIL_BYTES = 4 * 1024 * 1024


def _records(path):
    try:
        with open(path, "rb") as f:
            size = os.fstat(f.fileno()).st_size
            f.seek(max(0, size - TAIL_BYTES))
            data = f.read(TAIL_BYTES)
    except (IOError, OSError):
        return []
    records = []
    # The tail's first line may start inside a record: such a piece is no JSON object.
    for line in data.split(b"\n"):
        try:
            record = json.loads(line.decode("utf-8"))
        except ValueError:
            continue
        if isinstance(record, dict):
            records.append(record)
    return records


def boot_id(path=BOOT_ID):
    try:
        with open(path) as f:
            return f.read().strip()
    except (IOError, OSError):
        return ""


class History(object):
    """What the history says; every field is None when the host has none (yet)."""

    def __init__(self, path=HISTORY, boot_id_path=BOOT_ID):
        self.records = _records(path)
        self.boot_id = boot_id(boot_id_path)
        self.last = self.records[-1] if self.records else None
        flashes = [r for r in self.records if r.get("flashed") is True]
        self.last_flash = flashes[-1] if flashes else None

    def pending_flash(self, folder):
        """The last record of a flash from folder since the current boot that needs a reboot
        (exit code 1), or None. folder is compared as the program records it: absolute, with
        links resolved."""
        if not self.boot_id:
            return None
        real = os.path.realpath(folder)
        for record in reversed(self.records):
            if (record.get("boot_id") == self.boot_id and record.get("folder") == real and
                    record.get("flashed") is True and record.get("exit_code") == 1):
                return record
        return None
