# -*- coding: utf-8 -*-
"""Turns the check results of a fleet into summary rows, CSV and a static HTML page."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
name: fleet_rows
short_description: One summary row per host and firmware image of a fleet check
description:
  - Reads the C(fchba_check) and C(fchba_failure) results that the fleet check leaves on each
    host and returns one row per host and image, failed hosts first, then hosts with an
    upgrade due, then the rest.
  - The filters C(fleet_csv) and C(fleet_html) render such rows.
positional: hosts
options:
  _input:
    description: C(hostvars).
    type: dict
    required: true
  hosts:
    description: The hosts of the check.
    type: list
    elements: str
    required: true
"""

import csv
import io
import re
from html import escape

FAILED = "failed"
DUE = "upgrade due"
CURRENT = "up to date"
NO_ADAPTER = "no adapter"

_RANK = {FAILED: 0, DUE: 1, CURRENT: 2, NO_ADAPTER: 2}
_MARK = {FAILED: "failed", DUE: "due"}

COLUMNS = [
    ("host", "Host"),
    ("status", "Status"),
    ("device_id", "Device ID"),
    ("product", "Product"),
    ("type", "Type"),
    ("active_version", "Active"),
    ("available_version", "Available"),
    ("action", "Action"),
    ("duration", "Duration"),
    ("message", "Message"),
]


def _natural(name):
    # host2 before host10
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def _host_rows(host, facts):
    failure = facts.get("fchba_failure")
    check = facts.get("fchba_check")
    if failure:
        return FAILED, [{"message": failure.get("msg", "failed")}]
    if not check or "devices" not in check:
        return FAILED, [{"message": "no result: host unreachable or not checked"}]
    rows = []
    for device in check["devices"]:
        for image in device["images"] or [{}]:
            rows.append({
                "device_id": device["device_id"],
                "product": device["product_id"],
                "type": image.get("type", ""),
                "active_version": image.get("active_version", ""),
                "available_version": image.get("available_version", ""),
                "action": image.get("action", ""),
                "duration": image.get("duration", ""),
            })
    if not rows:
        return NO_ADAPTER, [{"message": "no supported adapter found"}]
    return (DUE if check.get("upgrade_due") else CURRENT), rows


def fleet_rows(hostvars, hosts):
    summary = []
    for host in hosts:
        status, rows = _host_rows(host, hostvars[host])
        for row in rows:
            full = dict((key, "") for key, _ in COLUMNS)
            full.update(row)
            full["host"] = host
            full["status"] = status
            summary.append(full)
    # sorted() is stable, so images keep their order within a host.
    return sorted(summary, key=lambda row: (_RANK[row["status"]], _natural(row["host"])))


def fleet_csv(rows):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow([key for key, _ in COLUMNS])
    for row in rows:
        writer.writerow([row[key] for key, _ in COLUMNS])
    return out.getvalue()


_STYLE = """
body { font-family: sans-serif; margin: 1.5em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; }
th { background: #ddd; }
tr.failed td { background: #f6c6c6; font-weight: bold; }
tr.due td { background: #fbe8a6; }
"""


def fleet_html(rows, title="Fleet firmware summary"):
    hosts = {}
    for row in rows:
        hosts[row["host"]] = row["status"]
    counts = dict((status, list(hosts.values()).count(status))
                  for status in (FAILED, DUE, CURRENT, NO_ADAPTER))
    lines = [
        "<!DOCTYPE html>",
        '<html lang="en">',
        "<head>",
        '<meta charset="utf-8">',
        # Nothing but the inline style may load, whatever a host reported.
        '<meta http-equiv="Content-Security-Policy" '
        "content=\"default-src 'none'; style-src 'unsafe-inline'\">",
        "<title>%s</title>" % escape(title),
        "<style>%s</style>" % _STYLE,
        "</head>",
        "<body>",
        "<h1>%s</h1>" % escape(title),
        '<p id="counts">%d hosts: %d failed, %d upgrade due, %d up to date, %d no adapter</p>'
        % (len(hosts), counts[FAILED], counts[DUE], counts[CURRENT], counts[NO_ADAPTER]),
        '<table id="summary">',
        "<thead><tr>%s</tr></thead>" % "".join("<th>%s</th>" % escape(head)
                                                for _, head in COLUMNS),
        "<tbody>",
    ]
    for row in rows:
        mark = _MARK.get(row["status"])
        lines.append("<tr%s>%s</tr>" % (
            ' class="%s"' % mark if mark else "",
            "".join("<td>%s</td>" % escape(str(row[key])) for key, _ in COLUMNS)))
    lines += ["</tbody>", "</table>", "</body>", "</html>", ""]
    return "\n".join(lines)


class FilterModule(object):
    def filters(self):
        return {"fleet_rows": fleet_rows, "fleet_csv": fleet_csv, "fleet_html": fleet_html}
