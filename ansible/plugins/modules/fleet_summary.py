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
  - The rows come from the filters C(fchba.update.fleet_rows) and C(fchba.update.rollout_rows),
    or the action makes them itself (C(hosts), C(batch)).
options:
  rows:
    description: The summary rows; not with C(batch) or C(hosts).
    type: list
    elements: dict
    default: []
  hosts:
    description:
      - With I(kind=check), the hosts whose C(fchba_result) the action makes the rows of
        itself, as C(fchba.update.fleet_rows) does, reading each host's stored result as it
        is; instead of C(rows).
    type: list
    elements: str
    version_added: "3.0.0"
  batch:
    description:
      - With I(kind=rollout), in a play with C(serial) after each batch; the action makes the
        rows itself. It adds the batch that has just ended (its active hosts and those that
        failed in it) to the rollout's batches, which it keeps as the fact C(fchba_batches),
        and keeps the rows of their hosts as the fact C(fchba_batch_rows), so that a batch
        reads the results of its own hosts only (delegate the task to C(localhost) with
        C(delegate_facts)); returns the console lines of the batch and whether its failures
        stop the rollout.
    type: bool
    default: false
  max_fail_percentage:
    description: With C(batch), the share of the batch's hosts that may fail without C(stop).
    type: float
    default: 0
  write:
    description: Whether to write the files; C(false) only keeps the batches.
    type: bool
    default: true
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
    hosts: "{{ ansible_play_hosts_all }}"
    dest: /srv/fchba/reports
  run_once: true

- name: The same summary from rows made in the playbook
  fchba.update.fleet_summary:
    rows: "{{ hostvars | fchba.update.fleet_rows(ansible_play_hosts_all) }}"
    dest: /srv/fchba/reports
  run_once: true

- name: After each batch of a rollout, write its summary and decide whether to go on
  fchba.update.fleet_summary:
    kind: rollout
    batch: true
    max_fail_percentage: 10
  register: fchba_batch
  delegate_to: localhost
  delegate_facts: true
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
lines:
  description: With C(batch), what the batch did, one line per host (see C(fchba.update.rollout_lines)).
  returned: with batch
  type: list
  elements: str
stop:
  description: With C(batch), whether more of the batch's hosts failed than C(max_fail_percentage) allows.
  returned: with batch
  type: bool
ansible_facts:
  description: With C(batch), the rollout so far, for the next batch.
  returned: with batch
  type: dict
  contains:
    fchba_batches:
      description: The batches that ran, each a list of host names.
      type: list
      elements: list
    fchba_batch_rows:
      description: The rows of the hosts of those batches, by host name (see C(fchba.update.rollout_rows)).
      type: dict
    fchba_rollout_run:
      description: The run these batches belong to; facts of another run (a fact cache keeps them) are not taken for this rollout's.
      type: str
"""

from ansible.module_utils.basic import AnsibleModule


def main():
    # The action does the work; this only answers a run of the module on its own.
    module = AnsibleModule(argument_spec=dict(
        rows=dict(type="list", elements="dict", default=[]),
        hosts=dict(type="list", elements="str"),
        batch=dict(type="bool", default=False),
        max_fail_percentage=dict(type="float", default=0),
        write=dict(type="bool", default=True),
        kind=dict(type="str", choices=["check", "rollout"], default="check"),
        dest=dict(type="path", default="."),
    ), supports_check_mode=True)
    module.fail_json(msg="fleet_summary runs on the controller, as an action")


if __name__ == "__main__":
    main()
