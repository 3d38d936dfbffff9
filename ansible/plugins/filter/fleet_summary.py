# -*- coding: utf-8 -*-
# Copyright: 2026 fchba-update developers
# Proprietary: see LICENSE of the collection.
"""The fleet summary filters; each one's documentation is the YAML file of its name."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.fchba.update.plugins.plugin_utils import fchba_summary


class FilterModule(object):
    def filters(self):
        return {"fleet_rows": fchba_summary.fleet_rows,
                "fleet_csv": fchba_summary.fleet_csv,
                "fleet_html": fchba_summary.fleet_html,
                "rollout_rows": fchba_summary.rollout_rows,
                "rollout_csv": fchba_summary.rollout_csv,
                "rollout_html": fchba_summary.rollout_html,
                "rollout_lines": fchba_summary.rollout_lines}
