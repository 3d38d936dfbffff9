#!/usr/bin/python
# -*- coding: utf-8 -*-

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
    controller, each file replaced whole. It runs on the controller only, in check mode too.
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
    support: full
  check_mode:
    support: full
  diff_mode:
    support: none
author:
  - fchba-update developers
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
  description: The files written.
  returned: always
  type: list
  elements: str
"""

if __name__ == "__main__":
    raise SystemExit("fleet_summary runs on the controller, as an action")
