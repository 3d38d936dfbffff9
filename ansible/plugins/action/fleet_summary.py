# -*- coding: utf-8 -*-
# Copyright: 2026 fchba-update developers
# Proprietary: see LICENSE of the collection.
"""Writes a fleet summary's CSV and HTML files on the controller, without a module run."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import tempfile

from ansible.errors import AnsibleActionFail
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.plugins.action import ActionBase
from ansible_collections.fchba.update.plugins.plugin_utils import fchba_summary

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
    folder = os.path.dirname(path) or "."
    fd, partial = tempfile.mkstemp(prefix=".fleet-", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(partial, 0o644)
        os.rename(partial, path)
    except BaseException:
        os.remove(partial)
        raise
    return True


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
        files, written = [], []
        try:
            for suffix, render in (("csv", csv), ("html", html)):
                path = os.path.join(folder, "%s.%s" % (name, suffix))
                files.append(path)
                if write(path, render(rows)):
                    written.append(path)
        except (IOError, OSError) as e:
            raise AnsibleActionFail("cannot write the summary into %s: %s" % (folder, e))
        result.update(changed=bool(written), files=files, written=written)
        return result
