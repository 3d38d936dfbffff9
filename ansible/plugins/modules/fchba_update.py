#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 fchba-update developers
# Proprietary: see LICENSE of the collection.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: fchba_update
short_description: Check or update the firmware of the Fibre Channel HBAs of a host
version_added: "1.0.0"
description:
  - Runs the package's program (C(fchba-update), C(fchba-update-qlogic) or
    C(fchba-update-brocade)) in an unpacked update package folder on the host.
  - With C(src), stages the package first, in one transfer and only when the host's copy
    differs from the controller's (see C(src)).
  - Every run first writes the self-discovery report (C(/s /d FILE)) into a private temporary
    folder and returns what it lists as facts; the report run flashes nothing.
  - With C(state=reported), or in check mode, that is all it does. With C(state=staged) it only
    stages. Otherwise it runs C(/s) (with C(/f) when C(force=true)) and maps the program's exit
    code to the task result.
  - When the host's run history (C(/var/zrk/history.jsonl)) shows that the program flashed
    from this package folder since the host's current boot, with exit code 1, the module does
    not flash again unless C(force=true); the task is ok, unchanged, and says C(reboot pending).
  - Every result carries the exit code, its meaning, and this run's part of the component log
    C(/var/zrk/Component.log), from the run's separator line to the end.
  - A flash can take many minutes; with C(detach=true) it runs detached from the SSH session,
    so that an SSH time-out never cuts it, and the action waits for it. The task's own
    C(async) runs the module as it is, without C(src) and C(detach).
options:
  package:
    description:
      - The unpacked update package folder on the host (the program, C(reference.xml) and the
        vendor's flash kit). The program runs with it as working directory.
    type: path
    required: true
  program:
    description:
      - Path of the program to run.
      - Default is the package's own program, the one of C(fchba-update),
        C(fchba-update-qlogic) and C(fchba-update-brocade) that the package holds.
    type: path
  src:
    description:
      - The update package folder on the controller, as C(scripts/make-package) builds it
        (with its C(SHA256SUMS)). When the host's C(package) holds the same files, unchanged,
        nothing is transferred. Otherwise the package goes over as one archive, which the host
        checks against the controller's digest and every file against C(SHA256SUMS) before
        anything in it is made executable; the new folder (mode 0700) then replaces
        C(package) whole, so no file of an earlier copy stays. A refused package is removed
        from the host, and the task fails naming the file whose checksum failed.
      - In check mode a package that differs is staged into a private temporary folder beside
        C(package), reported from, and removed again, so the host keeps what it had.
      - Not with the task's own C(async); stage in an earlier task.
    type: path
  detach:
    description:
      - Runs an update detached from the SSH session, so that a lost connection never cuts a
        flash, and waits for it in looks of at most C(wait) seconds each, which return as soon
        as the flash has ended.
      - Not with the task's own C(async).
    type: bool
    default: false
  wait:
    description: Seconds one look at a detached flash waits on the host at most.
    type: int
    default: 60
  timeout:
    description: Seconds a detached flash may take before the task fails (the flash goes on).
    type: int
    default: 7200
  state:
    description:
      - C(reported) only writes and reads the self-discovery report, and flashes nothing.
      - C(updated) flashes when an image is due an upgrade, or when C(force=true).
      - C(staged) only stages the package from C(src), and runs nothing.
    type: str
    choices: [reported, updated, staged]
    default: updated
  force:
    description:
      - Flash even when no image would be upgraded (a rewrite or a downgrade), by passing
        C(/f), and also when a flash of this package still waits for the host's reboot. A host
        without a supported adapter is never flashed.
    type: bool
    default: false
  allow_no_adapter:
    description:
      - Whether a host without a supported adapter is fine. When false such a host fails.
    type: bool
    default: false
attributes:
  action:
    description: Indicates this has a corresponding action plugin, so some parts of the work run on the controller.
    support: full
    details: Staging and waiting for a detached flash run on the controller.
  async:
    description: Supports being used with the C(async) keyword.
    support: partial
    details: With C(async), the module runs as it is; C(src) and C(detach) are not for it.
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the host.
    support: full
    details:
      - Runs the report only, from the staged package, or from a private copy that is removed
        afterwards; C(changed) says whether an update run would flash.
      - The program's own lines in the component log and its run history are written as on
        every run.
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: full
    details: Per image, the installed version, the package's version and the action.
notes:
  - The program must run as root; use C(become) or connect as root.
  - The program's parameters are passed as an argument list, never through a shell.
  - In a rollout (C(state=updated)) a host that is up to date still runs the program, which
    ends with 2, up to date.
  - Exit codes of an update run and what this module makes of them; C(rc) holds the code.
  - 1, changed, C(reboot_required=true). 2, ok, up to date. 3, ok with a warning that the
    flash kit performed no operation. 4, no supported adapter, failed unless
    C(allow_no_adapter=true). 7, failed. 128 + n, failed, the flash tool ended by signal n,
    adapter state unknown, do not reboot blindly. 255, failed, the flash tool could not be
    started. Any other code is the flash kit's own and failed.
author:
  - fchba-update developers (@fchba-update)
"""

EXAMPLES = r"""
- name: Report what an update would do, flashing nothing
  fchba.update.fchba_update:
    package: /var/lib/fchba-update/fchba-2026.12
    state: reported
  register: fchba_check

- name: Stage the package when it changed, then update when due, detached from SSH
  fchba.update.fchba_update:
    src: /srv/fchba/fchba-2026.12
    package: /var/lib/fchba-update/fchba-2026.12
    detach: true
  register: fchba_result

- name: Rewrite the images even where they are current; hosts without an adapter are fine
  fchba.update.fchba_update:
    package: /var/lib/fchba-update/fchba-2026.12
    force: true
    allow_no_adapter: true
"""

RETURN = r"""
msg:
  description:
    - What happened, in one line. A failure says what failed, the exit code and its meaning,
      and the last lines of what the flash kit or the program said.
  returned: always
  type: str
  sample: "exit code 1: updated, reboot needed"
rc:
  description: Exit code of the run that decided the result (the update run, or the report run).
  returned: when the program ran
  type: int
  sample: 1
rc_meaning:
  description: What the exit code means.
  returned: when the program ran
  type: str
  sample: updated, reboot needed
log:
  description:
    - This run's part of the component log, from its separator line of 51 hyphens to the end,
      with the flash kit's own output in between.
  returned: when the program ran
  type: str
  sample: "---------------------------------------------------\nLoading references...done.\n"
program:
  description: The program that ran.
  returned: when the program ran
  type: str
  sample: /var/lib/fchba-update/fchba-2026.12/fchba-update
staged:
  description: Whether this run staged the package anew (in check mode, whether it would).
  returned: when the package was staged
  type: bool
no_adapter:
  description: Whether the report lists no supported adapter.
  returned: when the report was read
  type: bool
reboot_required:
  description: Whether images were written that take effect after a reboot.
  returned: always
  type: bool
  sample: true
reboot_pending:
  description:
    - Whether a flash from this package folder since the host's current boot still waits for
      its reboot, as the host's run history says. Such a host is not flashed again unless
      C(force=true).
  returned: when the report was read
  type: bool
  sample: false
last_flash:
  description: The time (UTC, ISO 8601) of the last run of the program on the host that ran a flash tool.
  returned: when the report was read and the host's run history holds a flash
  type: str
  sample: "2026-12-18T22:47:16Z"
history:
  description:
    - The host's last record of the program's run history before this run, as the program
      wrote it (time, boot id, program, version, folder, arguments, exit code, meaning,
      whether it flashed, and the adapters).
  returned: when the host has a run history
  type: dict
upgrade_due:
  description: Whether the report lists an image whose action is C(upgrade).
  returned: when the report was read
  type: bool
  sample: true
devices:
  description:
    - The supported adapters of the report, in the order the program found them. On an update
      run this is the state found before the flash.
  returned: when the report was read
  type: list
  elements: dict
  contains:
    device_id:
      description: PCI vendor, device, subsystem vendor and subsystem identifiers, joined by dots.
      type: str
      sample: 10DF.F100.10DF.F100
    product_id:
      description: The model name from the package's reference file.
      type: str
      sample: LPe12002 8Gb Fibre Channel HBA
    images:
      description: One entry per firmware image of the adapter.
      type: list
      elements: dict
      contains:
        type:
          description: The kind of image.
          type: str
          sample: Firmware
        available_version:
          description: The version the package carries.
          type: str
          sample: 2.02A1
        active_version:
          description: The version found on the adapter.
          type: str
          sample: 2.01A12
        action:
          description: What a flash would do, C(upgrade), C(downgrade), C(rewrite) or C(unknown).
          type: str
          sample: upgrade
        duration:
          description: The expected flash duration from the package's reference file.
          type: str
          sample: "180"
ansible_facts:
  description: The report and the outcome as facts.
  returned: when the report was read
  type: complex
  contains:
    fchba_update:
      description:
        - C(devices), C(upgrade_due), C(no_adapter), C(reboot_pending) and C(last_flash)
          as above, and C(rc), C(rc_meaning) and C(program) of the run that decided the result.
      type: dict
stdout:
  description: What the program printed; normally empty, as it runs silently.
  returned: when the program ran
  type: str
stderr:
  description: What the program or its shell commands wrote to standard error.
  returned: when the program ran
  type: str
"""

import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.fchba.update.plugins.module_utils import (
    fchba_job,
    fchba_run,
    fchba_stage,
    fchba_trust,
)
from ansible_collections.fchba.update.plugins.module_utils.fchba_exit import (
    report_outcome,
    update_outcome,
)
from ansible_collections.fchba.update.plugins.module_utils.fchba_history import History
from ansible_collections.fchba.update.plugins.module_utils.fchba_report import (
    ReportError,
    parse_report,
    upgrade_due,
)

# What a failure's message quotes of the run's own words.
LAST_LINES = 3
# What the facts carry of the result.
FACTS = ("devices", "upgrade_due", "no_adapter", "reboot_pending", "last_flash", "rc",
         "rc_meaning", "program")


def last_lines(run):
    """The last lines the kit or the program wrote, the component log's part first."""
    for text in (run.log, run.stderr, run.stdout):
        lines = [line.strip() for line in text.splitlines() if line.strip("- \t")]
        if lines:
            return " | ".join(lines[-LAST_LINES:])
    return ""


class Result(object):
    """The task result as it grows: what the report found, then what the deciding run did."""

    def __init__(self, module):
        self.module = module
        self.fields = dict(reboot_required=False)
        self.run = None

    def found(self, devices):
        self.fields.update(devices=devices, upgrade_due=upgrade_due(devices),
                           no_adapter=not devices)

    def history(self, history, folder):
        if history.last is not None:
            self.fields["history"] = history.last
        if history.last_flash is not None:
            self.fields["last_flash"] = history.last_flash.get("time")
        self.fields["reboot_pending"] = history.pending_flash(folder) is not None

    def ran(self, run, outcome):
        self.run = run
        self.fields.update(rc=run.rc, rc_meaning=outcome.meaning, log=run.log,
                           stdout=run.stdout, stderr=run.stderr,
                           reboot_required=outcome.reboot_required)

    def _facts(self):
        if "devices" in self.fields:
            self.fields["ansible_facts"] = dict(fchba_update=dict(
                (k, self.fields[k]) for k in FACTS if k in self.fields))

    def fail(self, msg, outcome=None):
        if outcome is not None:
            msg = "%s (exit code %s: %s)" % (msg, outcome.rc, outcome.meaning)
            said = last_lines(self.run) if self.run is not None else ""
            if said:
                msg = "%s: %s" % (msg, said)
        self.fields["reboot_required"] = False
        self._facts()
        self.module.fail_json(msg=msg, **self.fields)

    def exit(self, changed, msg, **extra):
        self.fields.update(extra)
        self._facts()
        # failed is set outright: Ansible takes any result with a non-zero rc as failed.
        self.module.exit_json(failed=False, changed=changed, msg=msg, **self.fields)


def judged(result, call, *args):
    """call(*args); a path that cannot be trusted, or a lost job, fails the task with the reason."""
    try:
        return call(*args)
    except (ValueError, fchba_job.Lost, fchba_trust.Untrusted) as e:
        result.fail(str(e))


def started(result, run):
    if run.error is not None:
        result.fail("%s could not be started: %s" % (result.fields["program"], run.error))
    return run


def discover(result, program, package):
    """Runs the report only and keeps its devices; fails the task when it cannot."""
    # mkdtemp makes the folder 0700, so no one else can swap the report under us.
    folder = tempfile.mkdtemp(prefix="fchba-update-")
    try:
        report = os.path.join(folder, "report.xml")
        run = started(result, judged(result, fchba_run.run, [program, "/s", "/d", report],
                                     package))
        outcome = report_outcome(run.rc)
        result.ran(run, outcome)
        if outcome.failed:
            result.fail("self-discovery failed", outcome)
        try:
            devices = parse_report(report)
        except ReportError as e:
            result.fail(str(e), outcome)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    result.found(devices)
    return devices


def diff(devices, flashes):
    """Per image, the installed version, the package's version and the action; an image a
    run would write shows its package version afterwards."""
    before, after = [], []
    for device in devices:
        for image in device["images"]:
            name = "%s %s %s" % (device["product_id"], device["device_id"], image["type"])
            if flashes(image):
                before.append("%s: %s\n" % (name, image["active_version"]))
                after.append("%s: %s (%s)\n" % (name, image["available_version"],
                                                image["action"]))
            else:
                line = "%s: %s, package %s (%s, not flashed)\n" % (
                    name, image["active_version"], image["available_version"], image["action"])
                before.append(line)
                after.append(line)
    return dict(before="".join(before), after="".join(after), before_header="installed",
                after_header="after the update")


def finish_update(result, run, allow_no_adapter):
    outcome = update_outcome(run.rc, allow_no_adapter)
    result.ran(run, outcome)
    if outcome.failed:
        result.fail("firmware update failed", outcome)
    if outcome.warning:
        result.module.warn(outcome.warning)
    result.exit(outcome.changed, "exit code %d: %s" % (run.rc, outcome.meaning))


class Staging(object):
    """Brings the staged package up to the controller's, and says where the program runs from.

    In check mode the host keeps what it had: a package that differs is staged into a private
    folder beside it, which close() removes."""

    def __init__(self, result, params, check_mode):
        self.result, self.params, self.check_mode = result, params, check_mode
        self.folder = params["package"]
        self.scratch = None

    def _refused(self, reason):
        if self.check_mode:
            self.result.fail("package refused: %s" % reason)
        self.result.fail("package refused and removed from the host: %s" % reason)

    def bring(self):
        digest, archive = self.params["_digest"], self.params["_archive"]
        if not digest:
            return
        if archive:
            try:
                if self.check_mode:
                    self.scratch = fchba_stage.CheckCopy(self.folder)
                    self.folder = self.scratch.folder
                fchba_stage.stage(archive, self.params["_archive_sha256"] or "", self.folder)
            except fchba_trust.Untrusted as e:
                self.result.fail(str(e))
            except fchba_stage.Refused as e:
                self._refused(str(e))
            except (IOError, OSError) as e:
                self.result.fail("package could not be staged: %s" % e)
            self.result.fields["staged"] = True
        if fchba_stage.staged_digest(self.folder) != digest:
            if archive:
                fchba_stage.remove(self.folder)
                self._refused("its SHA256SUMS is not the controller's")
            self.result.exit(False, "the package is to be staged", stage_needed=True)

    def close(self):
        if self.scratch is not None:
            self.scratch.remove()


def reported(result, module, devices, force):
    due = result.fields["upgrade_due"]
    if result.fields["reboot_pending"] and not force:
        result.exit(False, "reboot pending: this package flashed the host since its current "
                           "boot")
    flashes = bool(devices) and (due or force)
    if module._diff and flashes:
        result.fields["diff"] = diff(devices, lambda i: force or i["action"] == "upgrade")
    result.exit(flashes, "a flash is due" if flashes else "nothing to flash")


def main():
    module = AnsibleModule(
        argument_spec=dict(
            package=dict(type="path", required=True),
            program=dict(type="path"),
            state=dict(type="str", choices=["reported", "updated", "staged"],
                       default="updated"),
            force=dict(type="bool", default=False),
            allow_no_adapter=dict(type="bool", default=False),
            # src and timeout are the action's; listed so the module accepts what it documents.
            src=dict(type="path"),
            timeout=dict(type="int", default=7200),
            detach=dict(type="bool", default=False),
            wait=dict(type="int", default=60),
            # Set by the action, not by playbooks.
            _digest=dict(type="str"),
            _archive=dict(type="path"),
            _archive_sha256=dict(type="str"),
            _job=dict(type="str"),
        ),
        supports_check_mode=True,
    )
    params = module.params
    package = params["package"]
    result = Result(module)
    root = os.path.dirname(package.rstrip("/"))
    if params["_job"]:
        run = judged(result, fchba_job.wait, root, params["_job"], params["wait"])
        if run is None:
            result.exit(False, "the flash is running", job=params["_job"])
        result.fields["program"] = params["program"] or ""
        finish_update(result, started(result, run), params["allow_no_adapter"])

    staging = Staging(result, params, module.check_mode)
    try:
        staging.bring()
        update(module, result, staging.folder, root)
    finally:
        staging.close()


def update(module, result, package, root):
    params = module.params
    if params["state"] == "staged":
        result.exit(bool(result.fields.get("staged")), "package staged")
    if not os.path.isdir(package):
        result.fail("package folder %s does not exist" % package)
    program = params["program"] or fchba_stage.find_program(package)
    if program is None:
        result.fail("package folder %s must hold exactly one of %s" %
                    (package, ", ".join(fchba_stage.PROGRAMS)))
    if not (os.path.isfile(program) and os.access(program, os.X_OK)):
        result.fail("program %s is not an executable file" % program)
    result.fields["program"] = program
    force, allow_no_adapter = params["force"], params["allow_no_adapter"]

    # Read before the runs, so that the last record is the host's, not this run's report.
    result.history(History(), package)
    devices = discover(result, program, package)
    if not devices:
        if not allow_no_adapter:
            result.fail("no supported adapter found")
        module.warn("no supported adapter found; allowed on this host")

    if module.check_mode or params["state"] == "reported" or (
            result.fields["reboot_pending"] and not force):
        reported(result, module, devices, force)

    due = result.fields["upgrade_due"]
    argv = [program, "/s"] + (["/f"] if force else [])
    if module._diff and devices and (due or force):
        result.fields["diff"] = diff(devices, lambda i: force or i["action"] == "upgrade")
    if params["detach"] and (due or force):
        job = judged(result, fchba_job.start, argv, package, root)
        run = judged(result, fchba_job.wait, root, job, params["wait"])
        if run is None:
            result.exit(False, "the flash is running", job=job)
    else:
        run = judged(result, fchba_run.run, argv, package)
    finish_update(result, started(result, run), allow_no_adapter)


if __name__ == "__main__":
    main()
