#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 fchba-update developers
# Proprietary: see LICENSE of the collection.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: fleet_summary
short_description: Write the CSV and HTML summary of a fleet check or rollout on the controller
version_added: "2.0.0"
description:
  - Writes C(fleet-summary.csv) and C(fleet-summary.html) (I(kind=check)), or
    C(fleet-rollout.csv) and C(fleet-rollout.html) (I(kind=rollout)), into a folder on the
    controller, each file replaced whole. A file that holds the summary already is not
    rewritten. It runs on the controller only, in check mode too.
  - The rows come from the filters C(fchba.update.fleet_rows) and C(fchba.update.rollout_rows).
options:
  rows:
    description: The summary rows.
    type: list
    elements: dict
    required: true
  kind:
    description: Which summary the rows are.
    type: str
    choices: [check, rollout]
    default: check
  dest:
    description: The folder on the controller.
    type: path
    default: .
attributes:
  action:
    description: Indicates this has a corresponding action plugin, so some parts of the work run on the controller.
    support: full
    details: All of it runs on the controller.
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the host.
    support: full
    details: It writes on the controller only, so it writes in check mode too.
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: none
author:
  - fchba-update developers (@fchba-update)
"""

EXAMPLES = r"""
- name: Write the summary of a check
  fchba.update.fleet_summary:
    rows: "{{ hostvars | fchba.update.fleet_rows(ansible_play_hosts_all) }}"
    dest: /srv/fchba/reports
  run_once: true
"""

RETURN = r"""
files:
  description: The summary's two files.
  returned: always
  type: list
  elements: str
written:
  description: The files that were written, as their content changed.
  returned: always
  type: list
  elements: str
"""

from ansible.module_utils.basic import AnsibleModule


def main():
    # The action does the work; this only answers a run of the module on its own.
    module = AnsibleModule(argument_spec=dict(
        rows=dict(type="list", elements="dict", required=True),
        kind=dict(type="str", choices=["check", "rollout"], default="check"),
        dest=dict(type="path", default="."),
    ), supports_check_mode=True)
    module.fail_json(msg="fleet_summary runs on the controller, as an action")


if __name__ == "__main__":
    main()
