# -*- coding: utf-8 -*-
"""Controller side of fchba_update: stages the package with one transfer when the host's copy
differs, and waits for a detached flash without a fixed poll interval."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import hashlib
import json
import os
import tarfile
import tempfile
import time

from ansible import constants as C
from ansible.errors import AnsibleActionFail
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.action import ActionBase
from ansible_collections.fchba.update.plugins.plugin_utils import fchba_files
from ansible_collections.fchba.update.plugins.module_utils.fchba_stage import (
    SUMS, Refused, parse_sums, sha256_bytes, sha256_file)

MODULE = "fchba.update.fchba_update"
# What the action takes off the arguments before they go to the module.
OWN = ("src", "timeout")
# What the first look of a detached flash found, which the last look's result does not repeat.
KNOWN = ("devices", "upgrade_due", "no_adapter", "ansible_facts", "program", "staged", "diff",
         "history", "last_flash", "reboot_pending")


class Package(object):
    """The package folder on the controller, as one archive of the files its SHA256SUMS lists.
    Whether the files match SHA256SUMS is noted in cache_dir (the run's private temporary
    folder), so that the hosts of a run read the package once, not once each, while no file
    changed since."""

    def __init__(self, folder, cache_dir=None):
        self.folder = folder.rstrip("/") or "/"
        path = os.path.join(self.folder, SUMS)
        try:
            with open(path, "rb") as f:
                self.sums = f.read()
        except (IOError, OSError) as e:
            raise AnsibleActionFail("%s cannot be read (%s); build the package with "
                                    "scripts/make-package" % (path, to_text(e)))
        try:
            self.files = parse_sums(self.sums)
        except Refused as e:
            raise AnsibleActionFail("%s: %s" % (path, to_text(e)))
        self.digest = sha256_bytes(self.sums)
        if not self._whole(cache_dir):
            # Never the digest of a staged copy, which the host verified: the package is sent,
            # and the host refuses it, naming the file that does not match.
            self.digest = "changed-" + self.digest

    def _whole(self, cache_dir):
        stamps = self._stamps()
        if stamps is None:
            return False
        note = None
        if cache_dir:
            key = hashlib.sha256(os.path.abspath(self.folder).encode("utf-8", "surrogateescape"))
            note = os.path.join(cache_dir, "fchba-package-%s.json" % key.hexdigest())
            try:
                with open(note) as f:
                    if json.load(f) == stamps:
                        return True
            except (IOError, OSError, ValueError):
                pass
        for name, digest in self.files.items():
            try:
                if sha256_file(os.path.join(self.folder, name)) != digest:
                    return False
            except (IOError, OSError):
                return False
        if note:
            _note(note, stamps)
        return True

    def _stamps(self):
        """What changes when any listed file or SHA256SUMS is changed or replaced."""
        stamps = {"sums": self.digest}
        for name in self.files:
            try:
                st = os.stat(os.path.join(self.folder, name))
            except (IOError, OSError):
                return None
            stamps[name] = [st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns]
        return stamps

    def write_archive(self, out):
        """Writes the archive with fixed owners and times, so the same package gives the same
        bytes; returns its SHA-256."""
        with tarfile.open(out, "w", format=tarfile.PAX_FORMAT) as tar:
            for name in sorted(self.files) + [SUMS]:
                path = os.path.join(self.folder, name)
                info = tar.gettarinfo(path, arcname=name)
                if not info.isfile():
                    raise AnsibleActionFail("%s is not a plain file" % path)
                info.uid = info.gid = 0
                info.uname = info.gname = "root"
                info.mtime = 0
                info.mode &= 0o755
                with open(path, "rb") as f:
                    tar.addfile(info, f)
        return sha256_file(out)


def _note(path, stamps):
    """Writes the note whole, so a host's worker never reads half of one; a note that cannot
    be written only costs the next host a read of the package."""
    try:
        fchba_files.replace(path, json.dumps(stamps).encode("ascii"), 0o600)
    except (IOError, OSError):
        pass


class ActionModule(ActionBase):
    def run(self, tmp=None, task_vars=None):
        # The base sets these per instance; a task's own async runs the module as it is.
        self._supports_check_mode = True
        self._supports_async = True
        result = super(ActionModule, self).run(tmp, task_vars)
        args = dict((k, v) for k, v in self._task.args.items() if k not in OWN)
        src = self._task.args.get("src")
        timeout = int(self._task.args.get("timeout") or 7200)
        if self._task.async_val:
            # The task's own async and poll: the module runs as it is, without staging.
            if src:
                raise AnsibleActionFail("src does not go with async; stage in an earlier task")
            result.update(self._execute_module(MODULE, module_args=args, task_vars=task_vars,
                                               wrap_async=True))
            return result
        try:
            if src:
                package = Package(src, C.DEFAULT_LOCAL_TMP)
                args["_digest"] = package.digest
                found = self._module(args, task_vars)
                if found.get("stage_needed"):
                    found = self._stage(package, args, task_vars)
            else:
                found = self._module(args, task_vars)
            if found.get("job") and not found.get("failed"):
                found = self._wait(found, args, timeout, task_vars)
        finally:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        result.update(found)
        return result

    def _module(self, args, task_vars):
        return self._execute_module(MODULE, module_args=args, task_vars=task_vars)

    def _stage(self, package, args, task_vars):
        local = tempfile.mkdtemp(prefix="fchba-package-")
        try:
            archive = os.path.join(local, "package.tar")
            archive_sha256 = package.write_archive(archive)
            tmp = self._make_tmp_path()
            remote = self._connection._shell.join_path(tmp, "package.tar")
            self._transfer_file(archive, remote)
            self._fixup_perms2([tmp, remote], self._get_remote_user())
        finally:
            for name in os.listdir(local):
                os.remove(os.path.join(local, name))
            os.rmdir(local)
        staged = dict(args, _archive=remote, _archive_sha256=archive_sha256)
        return self._module(staged, task_vars)

    def _wait(self, found, args, timeout, task_vars):
        """Asks the host again until the flash has ended; every ask returns as soon as it has."""
        deadline = time.monotonic() + timeout
        known = dict((k, found[k]) for k in KNOWN if k in found)
        job = found["job"]
        while found.get("job") and not found.get("failed"):
            if time.monotonic() > deadline:
                return dict(known, failed=True, job=job, reboot_required=False,
                            msg="the flash was still running after %d s; it goes on on the "
                                "host (job %s), and its result is lost to this run"
                                % (timeout, job))
            ask = dict(args, _job=job)
            ask.pop("_digest", None)
            found = self._module(ask, task_vars)
        known.update(found)
        known.pop("job", None)
        facts = known.get("ansible_facts", {}).get("fchba_update")
        if facts is not None:
            facts.update((k, known[k]) for k in ("rc", "rc_meaning", "program") if k in known)
        return known
