# -*- coding: utf-8 -*-
"""Writes a fleet summary's CSV and HTML files on the controller, without a module run."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import tempfile

from ansible.errors import AnsibleActionFail
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase
from ansible_collections.fchba.update.plugins.filter import fleet_summary

KINDS = {
    "check": ("fleet-summary", fleet_summary.fleet_csv, fleet_summary.fleet_html),
    "rollout": ("fleet-rollout", fleet_summary.rollout_csv, fleet_summary.rollout_html),
}


def write(path, text):
    """Replaces path whole, so a reader never sees half a summary."""
    folder = os.path.dirname(path) or "."
    fd, partial = tempfile.mkstemp(prefix=".fleet-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(to_bytes(text))
        os.chmod(partial, 0o644)
        os.rename(partial, path)
    except BaseException:
        os.remove(partial)
        raise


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
        folder = os.path.expanduser(to_text(args.get("dest") or "."))
        written = []
        try:
            for suffix, render in (("csv", csv), ("html", html)):
                path = os.path.join(folder, "%s.%s" % (name, suffix))
                write(path, render(rows))
                written.append(path)
        except (IOError, OSError) as e:
            raise AnsibleActionFail("cannot write the summary into %s: %s" % (folder, e))
        result.update(changed=True, files=written)
        return result
