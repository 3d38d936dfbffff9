# -*- coding: utf-8 -*-
# Copyright: 2026 fchba-update developers
# Proprietary: see LICENSE of the collection.
"""Writes a fleet summary's CSV and HTML files on the controller, without a module run."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

from ansible import constants as C
from ansible.errors import AnsibleActionFail
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase
from ansible_collections.fchba.update.plugins.plugin_utils import fchba_files, fchba_summary

KINDS = {
    "check": ("fleet-summary", fchba_summary.fleet_csv, fchba_summary.fleet_html),
    "rollout": ("fleet-rollout", fchba_summary.rollout_csv, fchba_summary.rollout_html),
}


def write(path, text):
    """Replaces path whole, so a reader never sees half a summary; a file that holds the text
    already is left alone. Returns whether it wrote."""
    data = to_bytes(text)
    try:
        with open(path, "rb") as f:
            if f.read(len(data) + 1) == data:
                return False
    except (IOError, OSError):
        pass
    fchba_files.replace(path, data, 0o644)
    return True


class _Untemplated(object):
    """A host's variables as they are stored: the results read here are data, and templating
    every value of a host's result on each look-up would cost more than the rest of the step."""

    def __init__(self, hostvars):
        self._get = getattr(hostvars, "raw_get", hostvars.__getitem__)

    def __getitem__(self, host):
        return self._get(host)


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        # It writes on the controller only, so a check writes it too.
        self._supports_check_mode = True
        result = super(ActionModule, self).run(tmp, task_vars)
        args = self._task.args
        kind = args.get("kind", "check")
        if kind not in KINDS:
            raise AnsibleActionFail("kind must be check or rollout, not %r" % kind)
        name, csv, html = KINDS[kind]
        rows = args.get("rows") or []
        if args.get("batch"):
            rows = self._batch(result, args, task_vars)
        elif args.get("hosts") is not None:
            rows = fchba_summary.fleet_rows(_Untemplated(task_vars["hostvars"]), args["hosts"])
        folder = os.path.expanduser(to_text(args.get("dest") or "."))
        files, written = [], []
        try:
            for suffix, render in (("csv", csv), ("html", html)):
                path = os.path.join(folder, "%s.%s" % (name, suffix))
                files.append(path)
                if args.get("write", True) and write(path, render(rows)):
                    written.append(path)
        except (IOError, OSError) as e:
            raise AnsibleActionFail("cannot write the summary into %s: %s" % (folder, e))
        result.update(changed=bool(written), files=files, written=written)
        return result

    def _batch(self, result, args, task_vars):
        """A rollout's batch has ended: adds it to the batches so far, which it keeps as the fact
        fchba_batches with the rows of their hosts as fchba_batch_rows, and says what the batch
        did and whether its failures stop the rollout."""
        hostvars = _Untemplated(task_vars["hostvars"])
        everyone = task_vars["ansible_play_hosts_all"]
        # The run's private temporary folder names this run: a fact cache that outlives runs
        # keeps the facts of an earlier one, which are not this rollout's.
        run = os.path.basename(C.DEFAULT_LOCAL_TMP)
        earlier, known = fchba_summary.rollout_so_far(hostvars["localhost"], run)
        seen = set(host for hosts in earlier for host in hosts)
        # The batch's active hosts, and those that failed in it, which are no longer active.
        active = set(task_vars["ansible_play_hosts"])
        batch = list(task_vars["ansible_play_batch"]) + [
            host for host in everyone if host not in active and host not in seen]
        batches = earlier + [batch]
        rows = fchba_summary.rollout_rows(hostvars, everyone, batches,
                                          self._play_context.check_mode, known)
        done = [row for row in rows if row["host"] in batch]
        known.update((row["host"], row) for row in done)
        failed = len([row for row in done if row["done"] == fchba_summary.FAILED])
        share = float(args.get("max_fail_percentage") or 0)
        result.update(ansible_facts=dict(fchba_batches=batches, fchba_batch_rows=known,
                                         fchba_rollout_run=run),
                      lines=fchba_summary.rollout_lines(done),
                      stop=bool(batch) and failed * 100.0 > share * len(batch))
        return rows
