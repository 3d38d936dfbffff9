# -*- coding: utf-8 -*-
"""Test callback: prints every task result of a run as one JSON document at the end."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
name: fleet_json
type: stdout
short_description: every task result per host as one JSON document, for the tests
description:
  - Prints {"plays":[{"tasks":[{"task":{"name"},"hosts":{HOST:RESULT}}]}],"stats":{HOST:COUNTS}}.
"""

import json

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "stdout"
    CALLBACK_NAME = "fleet_json"

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.plays = []

    def v2_playbook_on_play_start(self, play):
        self.plays.append({"play": {"name": play.get_name()}, "tasks": []})

    def _task(self, task):
        if not self.plays:
            self.plays.append({"play": {"name": ""}, "tasks": []})
        tasks = self.plays[-1]["tasks"]
        name = task.get_name().strip()
        for entry in reversed(tasks):
            if entry["task"]["uuid"] == task._uuid:
                return entry
        tasks.append({"task": {"name": name, "uuid": task._uuid}, "hosts": {}})
        return tasks[-1]

    def _record(self, result, **extra):
        entry = self._task(result._task)
        res = dict(result._result)
        res.update(extra)
        entry["hosts"][result._host.get_name()] = res

    def v2_runner_on_ok(self, result):
        self._record(result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record(result, failed=True)

    def v2_runner_on_skipped(self, result):
        self._record(result, skipped=True)

    def v2_runner_on_unreachable(self, result):
        self._record(result, unreachable=True)

    def v2_playbook_on_stats(self, stats):
        hosts = sorted(stats.processed.keys())
        out = {"plays": self.plays, "stats": dict((h, stats.summarize(h)) for h in hosts)}
        self._display.display(json.dumps(out, default=str))
