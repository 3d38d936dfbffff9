# -*- coding: utf-8 -*-
"""The fleet summaries: the results of a check or rollout as rows, CSV and static HTML, for
the filters that playbooks use and the action that writes the files."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import csv
import io
import re
from html import escape

FAILED = "failed"
NO_ADAPTER = "no adapter"
DUE = "upgrade due"
PENDING = "reboot pending"
CURRENT = "up to date"
STATUSES = (FAILED, NO_ADAPTER, DUE, PENDING, CURRENT)

# What a rollout did on a host.
FLASHED = "flashed"
WOULD_FLASH = "would flash"
NOTHING = "nothing to do"
NOT_REACHED = "not reached"
DONE = (FAILED, FLASHED, WOULD_FLASH, NOTHING, NOT_REACHED)

_MARK = {FAILED: "failed", NO_ADAPTER: "failed", DUE: "due", PENDING: "due", FLASHED: "due",
         WOULD_FLASH: "due"}

CHECK_COLUMNS = [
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
    ("last_flashed", "Last flashed"),
]

ROLLOUT_COLUMNS = [
    ("host", "Host"),
    ("batch", "Batch"),
    ("before", "Before"),
    ("firmware", "Firmware before"),
    ("done", "Done"),
    ("rc", "Exit code"),
    ("rc_meaning", "Meaning"),
    ("reboot_pending", "Reboot pending"),
    ("message", "Message"),
    ("last_flashed", "Last flashed"),
]


def _natural(name):
    # h2 before h10
    return [int(part) if part.isdigit() else part for part in re.split(r"(\d+)", name)]


def host_status(result):
    """The status word of a host's result, and the message that goes with it."""
    if not result:
        return FAILED, "no result: host not checked"
    if result.get("unreachable"):
        return FAILED, "host unreachable: %s" % result.get("msg", "")
    if result.get("no_adapter"):
        return NO_ADAPTER, "no supported adapter found"
    if result.get("failed"):
        return FAILED, result.get("msg", "failed")
    if "devices" not in result:
        return FAILED, "no result: host not checked"
    return _found(result), ""


def _found(result):
    """The status of a host whose report was read."""
    if not result["devices"]:
        return NO_ADAPTER
    if result.get("reboot_pending"):
        return PENDING
    return DUE if result.get("upgrade_due") else CURRENT


def _image_status(host, image):
    """A row's own status: a host's due upgrade is not the status of its images that are
    current."""
    if host in (DUE, PENDING) and image.get("action") != "upgrade":
        return CURRENT
    return host


def _image_rows(result):
    rows = []
    for device in result.get("devices") or []:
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
    return rows


def _blank(columns):
    return dict((key, "") for key, dummy in columns)


def fleet_rows(hostvars, hosts):
    summary = []
    for host in hosts:
        result = hostvars[host].get("fchba_result")
        status, message = host_status(result)
        rows = _image_rows(result) if status in (DUE, PENDING, CURRENT) else [{"message": message}]
        if status == PENDING:
            message = "reboot pending: flashed since the host's current boot"
        for row in rows:
            full = _blank(CHECK_COLUMNS)
            full.update(row, host=host, last_flashed=(result or {}).get("last_flash") or "")
            full.update(status=_image_status(status, row), message=row.get("message", message),
                        rank=STATUSES.index(status))
            summary.append(full)
    # A host's rows stay together, in the order of its status; sorted() is stable, so images
    # keep their order within a host.
    summary.sort(key=lambda r: (r["rank"], _natural(r["host"])))
    for row in summary:
        del row["rank"]
    return summary


def _firmware(result):
    return "; ".join("%s %s %s -> %s (%s)" % (r["product"], r["type"], r["active_version"],
                                              r["available_version"], r["action"])
                     for r in _image_rows(result or {}))


def rollout_so_far(facts, run):
    """(batches, rows by host) that the earlier batches of the rollout named run kept in
    facts; none when the facts are another run's, which a fact cache that outlives runs
    keeps."""
    if facts.get("fchba_rollout_run") != run:
        return [], {}
    return list(facts.get("fchba_batches") or []), dict(facts.get("fchba_batch_rows") or {})


def rollout_rows(hostvars, hosts, batches, check_mode=False, known=None):
    """One row per host of a rollout, by host name; batches is the list of the batches that
    ran, each a list of host names; in check mode nothing was flashed. known holds the rows
    of hosts already summed up, by host name, which are taken as they are."""
    known = known or {}
    batch_of = {}
    for number, batch in enumerate(batches or [], 1):
        for host in batch:
            batch_of.setdefault(host, number)
    rows = []
    for host in hosts:
        if host in known:
            rows.append(dict(known[host]))
            continue
        # A host's variables cost a look-up each: the hosts of later batches need none.
        facts = hostvars[host] if host in batch_of else {}
        rows.append(_rollout_row(host, facts, batch_of.get(host), check_mode))
    return sorted(rows, key=lambda r: _natural(r["host"]))


def _rollout_row(host, facts, batch, check_mode):
    row = dict(_blank(ROLLOUT_COLUMNS), host=host)
    result = facts.get("fchba_result")
    if not result:
        row["done"] = NOT_REACHED
        return row
    status, message = host_status(result)
    before = _found(result) if "devices" in result else status
    row.update(batch=batch, before=before, firmware=_firmware(result), message=message,
               rc=result.get("rc", ""), rc_meaning=result.get("rc_meaning", ""),
               last_flashed=result.get("last_flash") or "")
    if status == FAILED or (status == NO_ADAPTER and result.get("failed")):
        row["done"] = FAILED
    elif result.get("rc") == 1:
        row["done"] = FLASHED
    elif check_mode and result.get("changed"):
        row["done"] = WOULD_FLASH
    else:
        row["done"] = NOTHING
    rebooted = (facts.get("fchba_rebooted") or {}).get("rebooted")
    waits = result.get("reboot_required") or result.get("reboot_pending")
    row["reboot_pending"] = "yes" if waits and not rebooted else "no"
    return row


def rollout_lines(rows):
    """What the rollout did, one line per host, for the console."""
    lines = []
    for row in rows:
        text = "%s: %s" % (row["host"], row["done"])
        if row["done"] == FLASHED:
            text += ", reboot pending" if row["reboot_pending"] == "yes" else ", rebooted"
        if row["done"] == FAILED:
            text += ": " + row["message"]
        elif row["rc"] != "":
            text += " (exit code %s: %s)" % (row["rc"], row["rc_meaning"])
        lines.append(text)
    return lines


def _csv(rows, columns):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow([key for key, dummy in columns])
    for row in rows:
        writer.writerow([row[key] for key, dummy in columns])
    return out.getvalue()


def fleet_csv(rows):
    return _csv(rows, CHECK_COLUMNS)


def rollout_csv(rows):
    return _csv(rows, ROLLOUT_COLUMNS)


_STYLE = """
body { font-family: sans-serif; margin: 1.5em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; }
th { background: #ddd; }
tr.failed td { background: #f6c6c6; font-weight: bold; }
tr.due td { background: #fbe8a6; }
"""


def _page(title, columns, rows, word, words):
    # A host counts under the most urgent status of its rows.
    hosts = {}
    for row in rows:
        known = hosts.get(row["host"], row[word])
        hosts[row["host"]] = min(known, row[word], key=words.index)
    counts = ", ".join("%d %s" % (list(hosts.values()).count(w), w) for w in words)
    total = "%d host%s" % (len(hosts), "" if len(hosts) == 1 else "s")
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
        '<p id="counts">%s: %s</p>' % (total, counts),
        '<table id="summary">',
        "<thead><tr>%s</tr></thead>" % "".join(
            "<th>%s</th>" % escape(head) for dummy, head in columns),
        "<tbody>",
    ]
    for row in rows:
        mark = _MARK.get(row[word])
        lines.append("<tr%s>%s</tr>" % (
            ' class="%s"' % mark if mark else "",
            "".join("<td>%s</td>" % escape(str(row[key])) for key, dummy in columns)))
    lines += ["</tbody>", "</table>", "</body>", "</html>", ""]
    return "\n".join(lines)


def fleet_html(rows, title="Fleet firmware summary"):
    return _page(title, CHECK_COLUMNS, rows, "status", STATUSES)


def rollout_html(rows, title="Fleet firmware rollout"):
    return _page(title, ROLLOUT_COLUMNS, rows, "done", DONE)
