#!/usr/bin/env python3
"""The collection's parts without a fleet: exit codes, log part, report, summary, docs,
the package builder, and what the module trusts as root (paths, the detached job).

    collection_test.py SOURCE_DIR BUILD_DIR
"""

import importlib.util
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from unittest import mock

SOURCE = os.path.abspath(sys.argv.pop(1))
BUILD = os.path.abspath(sys.argv.pop(1))
# The collection imports itself by its full name, so it is put where Python finds it so.
COLLECTIONS = tempfile.mkdtemp(prefix="fchba-collections-")
os.makedirs(os.path.join(COLLECTIONS, "ansible_collections", "fchba"))
os.symlink(os.path.join(SOURCE, "ansible"),
           os.path.join(COLLECTIONS, "ansible_collections", "fchba", "update"))
sys.path.insert(0, COLLECTIONS)

from ansible_collections.fchba.update.plugins.plugin_utils import fchba_summary as fleet_summary  # noqa: E402
# What the action imports from the collection, imported here the plain way first.
from ansible_collections.fchba.update.plugins.plugin_utils import fchba_files  # noqa: E402,F401
from ansible_collections.fchba.update.plugins.module_utils import (  # noqa: E402
    fchba_exit,
    fchba_history,
    fchba_job,
    fchba_log,
    fchba_report,
    fchba_run,
    fchba_stage,
    fchba_trust,
)


def load_action():
    """The action plugin, loaded from its file: importing Ansible's plugin base would install
    Ansible's own collection loader in place of the plain imports above."""
    path = os.path.join(SOURCE, "ansible", "plugins", "action", "fchba_update.py")
    found = importlib.util.spec_from_file_location("fchba_action", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


fchba_action = load_action()
SEPARATOR = "-" * 51 + "\n"
KIT = os.path.join(BUILD, "tests", "fakes", "emulex-kit", "elxflashStandalone-sim.zip")


class ExitCodes(unittest.TestCase):
    def test_update_codes(self):
        cases = [  # rc, allow_no_adapter, failed, changed, reboot, warned, words
            (1, False, False, True, True, False, "reboot needed"),
            (2, False, False, False, False, False, "up to date"),
            (3, False, False, False, False, True, "no operation"),
            (4, False, True, False, False, False, "no supported adapter"),
            (4, True, False, False, False, True, "no supported adapter"),
            (7, True, True, False, False, False, "component log"),
            (0, False, True, False, False, False, "own code 0"),
            (9, False, True, False, False, False, "own code 9"),
            (128, False, True, False, False, False, "own code 128"),
            (129, False, True, False, False, False, "signal (1)"),
            (137, False, True, False, False, False, "signal (9): adapter state unknown, do not "
                                                    "reboot blindly"),
            (192, False, True, False, False, False, "signal (64)"),
            (193, False, True, False, False, False, "own code 193"),
            (255, False, True, False, False, False, "could not be started"),
            (-15, False, True, False, False, False, "fchba-update ended by signal 15"),
        ]
        for rc, allow, failed, changed, reboot, warned, words in cases:
            with self.subTest(rc=rc, allow=allow):
                o = fchba_exit.update_outcome(rc, allow)
                self.assertEqual((o.rc, o.failed, o.changed, o.reboot_required, bool(o.warning)),
                                 (rc, failed, changed, reboot, warned))
                self.assertIn(words, o.meaning)

    def test_report_codes(self):
        for rc, failed in [(3, False), (7, True), (2, True), (1, True), (-9, True)]:
            with self.subTest(rc=rc):
                self.assertEqual(fchba_exit.report_outcome(rc).failed, failed)


class LogPartOfARun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.path = os.path.join(self.dir, "Component.log")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def append(self, text):
        with open(self.path, "a") as f:
            f.write(text)

    def test_takes_what_this_run_appended_from_its_separator(self):
        self.append(SEPARATOR + "earlier run\n" + SEPARATOR + "another\n")
        part = fchba_log.LogPart(self.path)
        # a hyphen line inside the kit's output stays part of this run
        run = SEPARATOR + "Loading references...done.\nkit says:\n" + SEPARATOR + "Flash complete [1]\n"
        self.append("stray line\n" + run)
        self.assertEqual(part.read(), run)

    def test_log_created_or_replaced_by_the_run(self):
        part = fchba_log.LogPart(self.path)
        self.append(SEPARATOR + "first run ever\n")
        self.assertEqual(part.read(), SEPARATOR + "first run ever\n")
        self.append(SEPARATOR + "x" * 200 + "\n")
        part = fchba_log.LogPart(self.path)
        os.remove(self.path)
        self.append(SEPARATOR + "after rotation\n")
        self.assertEqual(part.read(), SEPARATOR + "after rotation\n")

    def test_no_log_at_all(self):
        self.assertEqual(fchba_log.LogPart(self.path).read(), "")

    def test_bytes_that_are_not_utf8_do_not_break_the_result(self):
        part = fchba_log.LogPart(self.path)
        with open(self.path, "ab") as f:
            f.write(SEPARATOR.encode() + b"kit \xff\n")
        self.assertEqual(part.read(), SEPARATOR + "kit \ufffd\n")


class Report(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, text):
        path = os.path.join(self.dir, "report.xml")
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_example_of_the_report_documentation(self):
        with open(os.path.join(SOURCE, "docs", "report.md")) as f:
            doc = f.read()
        xml = doc.split("```xml\n", 1)[1].split("```", 1)[0]
        devices = fchba_report.parse_report(self.write(xml))
        self.assertEqual([(d["device_id"], d["product_id"], len(d["images"])) for d in devices],
                         [("10DF.F100.10DF.F100", "LPe12002", 2),
                          ("10DF.E200.10DF.E20C", "LPe16002", 1)])
        self.assertEqual(devices[0]["images"][0], {
            "type": "Firmware", "available_version": "2.01A12", "active_version": "2.01A10",
            "action": "upgrade", "duration": "120"})
        self.assertTrue(fchba_report.upgrade_due(devices))
        self.assertFalse(fchba_report.upgrade_due(devices[1:]))

    def test_unusable_reports(self):
        cases = [
            ("missing", None, "was not written"),
            ("truncated", '<qv_rom_discovery version="2.0.0.0"><devices>', "not well-formed"),
            ("other root", "<kovra_fchba_reference/>", "root element"),
        ]
        for name, text, words in cases:
            with self.subTest(name):
                path = self.write(text) if text else os.path.join(self.dir, "none.xml")
                with self.assertRaises(fchba_report.ReportError) as e:
                    fchba_report.parse_report(path)
                self.assertIn(words, str(e.exception))

    def test_empty_devices(self):
        path = self.write('<qv_rom_discovery version="2.0.0.0"><devices/></qv_rom_discovery>')
        self.assertEqual(fchba_report.parse_report(path), [])


def device(device_id, product, *images):
    return {"device_id": device_id, "product_id": product, "images": [
        {"type": t, "active_version": a, "available_version": v, "action": act, "duration": "9"}
        for t, a, v, act in images]}


class Summary(unittest.TestCase):
    hostvars = {
        "h10": {"fchba_result": {"upgrade_due": False, "devices": [
            device("A", "P,1", ("Firmware", "1", "1", "rewrite"))]}},
        "h2": {"fchba_result": {"upgrade_due": True, "devices": [
            device("B", 'P "2"', ("Firmware", "1", "2", "upgrade"), ("Boot", "1", "1", "rewrite"))]}},
        "h3": {"fchba_result": {"failed": True, "msg": "kit <b>broke</b>"}},
        "h4": {},
        "h5": {"fchba_result": {"failed": True, "no_adapter": True, "devices": [],
                                "msg": "no supported adapter found"}},
        "h9": {"fchba_result": {"upgrade_due": True, "devices": [
            device("C", "<script>x</script>", ("Firmware", "1", "2", "upgrade"))]}},
        "h8": {"fchba_result": {"upgrade_due": True, "reboot_pending": True,
                                "last_flash": "2026-12-18T22:47:16Z", "devices": [
            device("D", "P", ("Firmware", "1", "2", "upgrade"), ("Boot", "1", "1", "rewrite"))]}},
    }

    def rows(self):
        return fleet_summary.fleet_rows(self.hostvars, sorted(self.hostvars))

    def test_failed_first_then_due_then_the_rest(self):
        # A host's rows stay together; each row's status is its image's own.
        pending = "reboot pending: flashed since the host's current boot"
        got = [(r["host"], r["status"], r["type"], r["message"], r["last_flashed"])
               for r in self.rows()]
        self.assertEqual(got, [
            ("h3", "failed", "", "kit <b>broke</b>", ""),
            ("h4", "failed", "", "no result: host not checked", ""),
            ("h5", "no adapter", "", "no supported adapter found", ""),
            ("h2", "upgrade due", "Firmware", "", ""),
            ("h2", "up to date", "Boot", "", ""),
            ("h9", "upgrade due", "Firmware", "", ""),
            ("h8", "reboot pending", "Firmware", pending, "2026-12-18T22:47:16Z"),
            ("h8", "up to date", "Boot", pending, "2026-12-18T22:47:16Z"),
            ("h10", "up to date", "Firmware", "", ""),
        ])

    def test_csv_quotes_what_needs_it(self):
        lines = fleet_summary.fleet_csv(self.rows()).splitlines()
        self.assertEqual(lines[0], "host,status,device_id,product,type,active_version,"
                                   "available_version,action,duration,message,last_flashed")
        self.assertIn('h2,upgrade due,B,"P ""2""",Firmware,1,2,upgrade,9,,', lines)
        self.assertIn('h10,up to date,A,"P,1",Firmware,1,1,rewrite,9,,', lines)

    def test_html_is_static_and_escapes_what_hosts_report(self):
        page = fleet_summary.fleet_html(self.rows())
        self.assertNotIn("<script>", page)
        self.assertNotIn("<b>", page)
        self.assertIn("&lt;script&gt;x&lt;/script&gt;", page)
        self.assertIn("default-src 'none'", page)
        # The count line agrees with the rows: the host without an adapter is counted as such.
        self.assertIn("7 hosts: 2 failed, 1 no adapter, 2 upgrade due, 1 reboot pending, "
                      "1 up to date", page)
        self.assertEqual(page.count('<tr class="failed">'), 3)
        self.assertEqual(page.count('<tr class="due">'), 3)
        one = fleet_summary.fleet_html([r for r in self.rows() if r["host"] == "h2"])
        self.assertIn("1 host: 0 failed, 0 no adapter, 1 upgrade due", one)
        for outside in ("src=", "href=", "url(", "@import"):
            self.assertNotIn(outside, page)


class Rollout(unittest.TestCase):
    def test_rows_after_a_stop(self):
        flashed = {"changed": True, "rc": 1, "rc_meaning": "updated, reboot needed",
                   "reboot_required": True, "upgrade_due": True,
                   "devices": [device("A", "P", ("Firmware", "1", "2", "upgrade"))]}
        hostvars = {
            "h1": {"fchba_result": dict(flashed), "fchba_rebooted": {"rebooted": True}},
            "h2": {"fchba_result": dict(flashed)},
            "h3": {"fchba_result": {"failed": True, "rc": 7, "rc_meaning": "failed",
                                    "msg": "firmware update failed", "upgrade_due": True,
                                    "devices": [device("A", "P", ("Firmware", "1", "2",
                                                                  "upgrade"))]}},
            "h4": {"fchba_result": {"rc": 2, "rc_meaning": "up to date", "upgrade_due": False,
                                    "devices": [device("A", "P", ("Firmware", "2", "2",
                                                                  "rewrite"))]}},
            "h5": {"fchba_result": {"rc": 3, "rc_meaning": "report", "upgrade_due": True,
                                    "reboot_pending": True, "last_flash": "T1", "devices": [
                                        device("A", "P", ("Firmware", "1", "2", "upgrade"))]}},
            "h6": {"fchba_result": {"unreachable": True, "msg": "gone"}},
            "h10": {},
        }
        rows = fleet_summary.rollout_rows(hostvars, ["h10", "h1", "h2", "h3", "h4", "h5", "h6"],
                                          [["h1"], ["h2", "h3", "h4", "h5", "h6"]])
        got = [(r["host"], r["batch"], r["before"], r["done"], r["reboot_pending"],
                r["last_flashed"]) for r in rows]
        self.assertEqual(got, [
            ("h1", 1, "upgrade due", "flashed", "no", ""),
            ("h2", 2, "upgrade due", "flashed", "yes", ""),
            ("h3", 2, "upgrade due", "failed", "no", ""),
            ("h4", 2, "up to date", "nothing to do", "no", ""),
            ("h5", 2, "reboot pending", "nothing to do", "yes", "T1"),
            ("h6", 2, "failed", "failed", "no", ""),
            ("h10", "", "", "not reached", "", ""),
        ])
        self.assertEqual(fleet_summary.rollout_lines(rows)[1:3], [
            "h2: flashed, reboot pending (exit code 1: updated, reboot needed)",
            "h3: failed: firmware update failed"])
        self.assertIn("7 hosts: 2 failed, 2 flashed, 0 would flash, 2 nothing to do, "
                      "1 not reached", fleet_summary.rollout_html(rows))

    def test_rows_of_earlier_batches_are_not_read_again(self):
        class Once(dict):
            # Only the hosts of the batch that has just ended may be looked up.
            def __getitem__(self, host):
                if host != "h2":
                    raise AssertionError("variables of %s read again" % host)
                return dict.__getitem__(self, host)

        earlier = {"h1": {"host": "h1", "batch": 1, "done": "flashed"}}
        hostvars = Once(h2={"fchba_result": {"rc": 3, "upgrade_due": False, "devices": [
            device("A", "P", ("Firmware", "2", "2", "none"))]}})
        rows = fleet_summary.rollout_rows(hostvars, ["h1", "h2", "h3"], [["h1"], ["h2"]],
                                          known=earlier)
        self.assertEqual([(r["host"], r["batch"], r["done"]) for r in rows], [
            ("h1", 1, "flashed"), ("h2", 2, "nothing to do"), ("h3", "", "not reached")])

    def test_a_rollout_takes_only_its_own_run_s_earlier_batches(self):
        kept = {"fchba_rollout_run": "ansible-local-1", "fchba_batches": [["h1"]],
                "fchba_batch_rows": {"h1": {"host": "h1", "done": "flashed"}}}
        self.assertEqual(fleet_summary.rollout_so_far(kept, "ansible-local-1"),
                         ([["h1"]], {"h1": {"host": "h1", "done": "flashed"}}))
        for facts in (kept, {}):
            self.assertEqual(fleet_summary.rollout_so_far(facts, "ansible-local-2"), ([], {}))

    def test_check_mode_says_what_would_be_done(self):
        hostvars = {"h1": {"fchba_result": {"changed": True, "rc": 3, "upgrade_due": True,
                                            "devices": []}}}
        rows = fleet_summary.rollout_rows(hostvars, ["h1"], [["h1"]], True)
        self.assertEqual(rows[0]["done"], "would flash")


class Staging(unittest.TestCase):
    """The host's side of staging, on a package that make-package built."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        src = os.path.join(self.dir, "src")
        os.makedirs(src)
        shutil.copy(os.path.join(SOURCE, "examples", "demo-package", "reference.xml"), src)
        self.package = os.path.join(self.dir, "pkg")
        subprocess.run([os.path.join(SOURCE, "scripts", "make-package"), "--program",
                        os.path.join(BUILD, "fchba-update"), "--kit", KIT, src, self.package],
                       check=True, capture_output=True)
        self.root = os.path.join(self.dir, "root")
        os.makedirs(self.root, 0o700)
        self.staged = os.path.join(self.root, "pkg")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def archive(self, spoil=None):
        """The controller's archive of the package, after spoil(folder) changed its copy."""
        folder = os.path.join(self.dir, "copy")
        shutil.rmtree(folder, ignore_errors=True)
        shutil.copytree(self.package, folder)
        if spoil:
            spoil(folder)
        package = fchba_action.Package(folder)
        path = os.path.join(self.dir, "package.tar")
        return package, path, package.write_archive(path)

    def test_stages_exactly_the_package_and_knows_it_again(self):
        os.makedirs(os.path.join(self.staged, "old"))
        with open(os.path.join(self.staged, "old", "stale.zip"), "w") as f:
            f.write("left from an earlier copy")
        package, path, digest = self.archive()
        self.assertIsNone(fchba_stage.staged_digest(self.staged))
        fchba_stage.stage(path, digest, self.staged)
        with open(os.path.join(self.package, "SHA256SUMS")) as f:
            listed = sorted(line[66:] for line in f.read().splitlines())
        found = sorted(os.path.relpath(os.path.join(t, n), self.staged)
                       for t, _, names in os.walk(self.staged) for n in names)
        self.assertEqual(found, sorted(listed + ["SHA256SUMS"]))
        self.assertEqual(os.stat(self.staged).st_mode & 0o777, 0o700)
        self.assertTrue(os.access(os.path.join(self.staged, "fchba-update"), os.X_OK))
        self.assertEqual(fchba_stage.staged_digest(self.staged), package.digest)
        # What a run leaves beside the package does not make it another one.
        os.makedirs(os.path.join(self.staged, "elxflashStandalone-sim", "lx"))
        self.assertEqual(fchba_stage.staged_digest(self.staged), package.digest)
        with open(os.path.join(self.staged, "reference.xml"), "a") as f:
            f.write("<!-- changed on the host -->")
        self.assertIsNone(fchba_stage.staged_digest(self.staged))

    def test_the_hosts_of_a_run_read_the_package_once_while_it_is_unchanged(self):
        notes = os.path.join(self.dir, "notes")
        os.makedirs(notes)
        whole = fchba_action.Package(self.package, notes).digest
        with mock.patch.object(fchba_action, "sha256_file",
                               side_effect=fchba_stage.sha256_file) as read:
            self.assertEqual(fchba_action.Package(self.package, notes).digest, whole)
            self.assertEqual(read.call_count, 0)
            with open(os.path.join(self.package, "reference.xml"), "a") as f:
                f.write("<!-- changed after the first host -->")
            self.assertEqual(fchba_action.Package(self.package, notes).digest,
                             "changed-" + whole)
            self.assertGreater(read.call_count, 0)

    def test_refused_packages_leave_nothing(self):
        def tamper(folder):
            with open(os.path.join(folder, "reference.xml"), "a") as f:
                f.write("<!-- changed -->")

        cases = [  # spoil the controller's copy, spoil the archive's digest, words
            (tamper, False, "checksum of reference.xml does not match SHA256SUMS"),
            (None, True, "arrived damaged"),
        ]
        for spoil, damaged, words in cases:
            with self.subTest(words):
                os.makedirs(self.staged, exist_ok=True)
                package, path, digest = self.archive(spoil)
                with self.assertRaises(fchba_stage.Refused) as e:
                    fchba_stage.stage(path, "0" * 64 if damaged else digest, self.staged)
                self.assertIn(words, str(e.exception))
                self.assertEqual(os.listdir(self.root), [])
        # A tampered controller copy is never taken for the staged one.
        package, _, _ = self.archive(tamper)
        self.assertNotEqual(package.digest, fchba_action.Package(self.package).digest)


class RunHistory(unittest.TestCase):
    """Reboot pending as the host's history says, in the program's record format."""

    BOOT = "0f5c2a4e-7a3b-4a39-9a5e-2b9f0c1d3e4f"

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.package = os.path.join(self.dir, "pkg")
        os.makedirs(self.package)
        self.boot_id = os.path.join(self.dir, "boot_id")
        with open(self.boot_id, "w") as f:
            f.write(self.BOOT + "\n")
        self.path = os.path.join(self.dir, "history.jsonl")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def record(self, **fields):
        record = {"time": "2026-12-18T22:47:16Z", "boot_id": self.BOOT,
                  "program": os.path.join(self.package, "fchba-update"), "version": "1.2.3",
                  "folder": self.package, "arguments": ["/s"], "exit_code": 1,
                  "meaning": "updated, reboot needed", "flashed": True, "adapters": []}
        record.update(fields)
        return json.dumps(record) + "\n"

    def history(self, *lines):
        with open(self.path, "w") as f:
            f.write("".join(lines))
        return fchba_history.History(self.path, self.boot_id)

    def test_reboot_pending_takes_folder_boot_flash_and_exit_code(self):
        report = self.record(time="T2", arguments=["/s", "/d", "r.xml"], exit_code=3,
                             flashed=False)
        link = os.path.join(self.dir, "link")
        os.symlink(self.package, link)
        cases = [  # history lines, the folder asked about, pending
            ([self.record(), report], self.package, True),
            ([self.record()], link, True),  # the program records the folder with links resolved
            ([self.record(), '{"time": "T3", "boot_id": "torn'], self.package, True),
            ([self.record(boot_id="another-boot")], self.package, False),
            ([self.record(folder=self.dir)], self.package, False),
            ([self.record(exit_code=7)], self.package, False),
            ([self.record(flashed=False)], self.package, False),
            ([self.record(flashed="true")], self.package, False),
            (["not json\n", "[1]\n"], self.package, False),
            ([], self.package, False),
        ]
        for lines, folder, pending in cases:
            with self.subTest(lines=lines, folder=folder):
                self.assertEqual(self.history(*lines).pending_flash(folder) is not None, pending)

    def test_last_record_and_last_flash(self):
        history = self.history(self.record(time="T1", boot_id="earlier"),
                               self.record(time="T2", flashed=False, exit_code=2), "{torn")
        self.assertEqual(history.last["time"], "T2")
        self.assertEqual(history.last_flash["time"], "T1")
        self.assertIsNone(history.pending_flash(self.package))
        missing = fchba_history.History(os.path.join(self.dir, "none"), self.boot_id)
        self.assertEqual((missing.last, missing.last_flash), (None, None))
        self.assertIsNone(missing.pending_flash(self.package))

    def test_a_long_history_is_read_from_its_tail(self):
        old = self.record(time="T0", boot_id="old", folder="/x" * 400)
        with open(self.path, "w") as f:
            for _ in range(fchba_history.TAIL_BYTES // len(old) + 2):
                f.write(old)
            f.write(self.record(time="T9"))
        history = fchba_history.History(self.path, self.boot_id)
        self.assertEqual(history.last["time"], "T9")
        self.assertIsNotNone(history.pending_flash(self.package))


class CheckModeCopy(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_the_copy_and_what_was_made_for_it_go_again(self):
        for made in (False, True):
            with self.subTest(made=made):
                root = os.path.join(self.dir, "var", "lib", "fchba-update")
                if not made:
                    os.makedirs(root)
                before = sorted(os.walk(self.dir))
                copy = fchba_stage.CheckCopy(os.path.join(root, "pkg"))
                self.assertEqual(os.path.basename(copy.folder), "pkg")
                self.assertEqual(os.stat(os.path.dirname(copy.folder)).st_mode & 0o777, 0o700)
                os.makedirs(copy.folder)
                copy.remove()
                self.assertEqual(sorted(os.walk(self.dir)), before)
                shutil.rmtree(os.path.join(self.dir, "var"), ignore_errors=True)


def ansible_env():
    # A home of its own for what Ansible keeps there, removed with the collections folder.
    home = tempfile.mkdtemp(prefix="fchba-home-", dir=COLLECTIONS)
    return dict(os.environ, HOME=home, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS, ANSIBLE_NOCOLOR="1")


@unittest.skipUnless(shutil.which("ansible-doc"), "ansible-doc is not installed")
class Documentation(unittest.TestCase):
    def test_ansible_doc_renders_every_plugin(self):
        cases = [  # plugin, type, what the rendered page holds
            ("fchba.update.fchba_update", "module",
             ["= package", "allow_no_adapter", "EXAMPLES:", "RETURN VALUES:", "reboot_required",
              "available_version", "do not reboot blindly"]),
            ("fchba.update.firmware", "role", ["fchba_package_src", "fchba_reboot"]),
            ("fchba.update.fleet_rows", "filter", ["no adapter", "upgrade due", "up to date"]),
        ]
        for name, kind, words in cases:
            with self.subTest(name):
                r = subprocess.run(["ansible-doc", "-t", kind, name], env=ansible_env(),
                                   capture_output=True, text=True, timeout=120)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn("WARNING", r.stderr)
                page = " ".join(r.stdout.split())  # ansible-doc wraps long lines
                for word in words:
                    self.assertIn(word, page)


@unittest.skipUnless(shutil.which("ansible-lint"), "ansible-lint is not installed")
class Lint(unittest.TestCase):
    def test_whole_collection(self):
        r = subprocess.run(["ansible-lint", "--offline", "--nocolor"],
                           cwd=os.path.join(SOURCE, "ansible"),
                           env=ansible_env(), capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


@unittest.skipUnless(shutil.which("ansible-test"), "ansible-test is not installed")
class Sanity(unittest.TestCase):
    def test_ansible_test_sanity_with_the_installed_tools(self):
        # sanity.py says which tests it skipped for a missing tool.
        r = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "sanity.py"),
                            SOURCE], env=ansible_env(), capture_output=True, text=True,
                           timeout=400)
        print("\n".join(line for line in r.stdout.splitlines() if line.startswith("SKIPPED")))
        self.assertEqual(r.returncode, 0, r.stdout[-5000:] + r.stderr[-3000:])
        self.assertIn('Running sanity test "pep8"', r.stdout)


class PackageBuilder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.src = os.path.join(self.dir, "src")
        os.makedirs(os.path.join(self.src, "notes"))
        shutil.copy(os.path.join(SOURCE, "examples", "demo-package", "reference.xml"), self.src)
        with open(os.path.join(self.src, "notes", "release.txt"), "w") as f:
            f.write("release notes\n")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def make(self, *args):
        return subprocess.run([os.path.join(SOURCE, "scripts", "make-package"),
                               "--program", os.path.join(BUILD, "fchba-update")] + list(args),
                              capture_output=True, text=True, timeout=60)

    def test_package_lists_every_file(self):
        out = os.path.join(self.dir, "pkg")
        r = self.make("--kit", KIT, self.src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(out, "SHA256SUMS")) as f:
            listed = [line.split("  ", 1)[1] for line in f.read().splitlines()]
        self.assertEqual(listed, ["elxflashStandalone-sim.zip", "fchba-update", "notes/release.txt",
                                  "reference.xml"])
        self.assertEqual(os.stat(os.path.join(out, "fchba-update")).st_mode & 0o777, 0o755)
        ok = subprocess.run(["sha256sum", "--check", "--strict", "--quiet", "SHA256SUMS"], cwd=out)
        self.assertEqual(ok.returncode, 0)

    def test_every_vendor(self):
        def source(*files):
            src = os.path.join(self.dir, "vendor-src")
            shutil.rmtree(src, ignore_errors=True)
            os.makedirs(src)
            shutil.copy(os.path.join(SOURCE, "examples", "demo-package", "reference.xml"), src)
            for name in files:
                with open(os.path.join(src, name), "w") as f:
                    f.write("#!/bin/sh\n")
            return src

        cases = [  # program, --vendor, source files, program in the package or error words
            ("fchba-update-qlogic", None, ["qlafwupdate"], "fchba-update-qlogic"),
            ("fchba-update-brocade", None, ["bcu_bootupdate", "bfa_boot_fw"],
             "fchba-update-brocade"),
            ("fchba-update", "brocade", ["bcu_bootupdate", "bfa_boot_fw"], "fchba-update-brocade"),
            ("fchba-update-qlogic", None, [], "has no qlafwupdate, which fchba-update-qlogic runs"),
            ("fchba-update-brocade", None, ["bcu_bootupdate"], "has no bfa_boot_fw"),
            ("fchba-update", None, ["qlafwupdate"], "exactly one elxflashStandalone"),
            ("fchba-update", "hitachi", [], "unknown vendor hitachi"),
        ]
        for program, vendor, files, expected in cases:
            with self.subTest(program=program, vendor=vendor, files=files):
                out = os.path.join(self.dir, "pkg")
                shutil.rmtree(out, ignore_errors=True)
                args = ["--program", os.path.join(BUILD, program)]
                args += ["--vendor", vendor] if vendor else []
                r = subprocess.run([os.path.join(SOURCE, "scripts", "make-package")] + args +
                                   [source(*files), out], capture_output=True, text=True,
                                   timeout=60)
                if expected.startswith("fchba-update"):
                    self.assertEqual(r.returncode, 0, r.stderr)
                    progs = [n for n in os.listdir(out) if n.startswith("fchba-update")]
                    self.assertEqual(progs, [expected])
                    for name in files:
                        self.assertTrue(os.path.isfile(os.path.join(out, name)))
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn(expected, r.stderr)
                    self.assertFalse(os.path.exists(out))

    def test_program_is_stripped(self):
        out = os.path.join(self.dir, "pkg")
        r = self.make("--kit", KIT, self.src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        sections = subprocess.run(["readelf", "-S", os.path.join(out, "fchba-update")],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)

    def test_refuses_what_would_not_deploy(self):
        def no_reference():
            os.remove(os.path.join(self.src, "reference.xml"))

        def broken_reference():
            with open(os.path.join(self.src, "reference.xml"), "a") as f:
                f.write("<unclosed>")

        def second_kit():
            shutil.copy(KIT, os.path.join(self.src, "elxflashStandalone-other.zip"))

        def link():
            os.symlink("/etc/passwd", os.path.join(self.src, "passwd"))

        def existing_out():
            os.makedirs(os.path.join(self.dir, "pkg"))

        cases = [  # what goes wrong, kit argument, words of the error
            (no_reference, KIT, "no reference.xml"),
            (broken_reference, KIT, "not well-formed"),
            (second_kit, KIT, "has a kit archive already"),
            (lambda: None, None, "exactly one elxflashStandalone"),
            (lambda: None, os.path.join(SOURCE, "README.md"), "must be named"),
            (link, KIT, "symbolic links"),
            (existing_out, KIT, "exists already"),
        ]
        for spoil, kit, words in cases:
            with self.subTest(words):
                self.tearDown()
                self.setUp()
                spoil()
                args = (["--kit", kit] if kit else []) + [self.src, os.path.join(self.dir, "pkg")]
                r = self.make(*args)
                self.assertEqual(r.returncode, 1)
                self.assertIn(words, r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 ["pkg", "src"] if spoil is existing_out else ["src"])


class PackageList(unittest.TestCase):
    """The collection's copy of the build's list of the programs and their packages."""

    def test_collection_carries_the_builds_list(self):
        with open(os.path.join(BUILD, "fchba_packages.py")) as f:
            built = f.read()
        carried = os.path.join(SOURCE, "ansible", "plugins", "module_utils", "fchba_packages.py")
        with open(carried) as f:
            self.assertEqual(f.read(), built, "copy %s/fchba_packages.py to %s" % (BUILD, carried))

    def test_finds_the_program_of_each_package(self):
        with open(os.path.join(BUILD, "packages.tsv")) as f:
            programs = [line.split("\t")[1] for line in f if not line.startswith("#")]
        self.assertEqual(len(programs), 3)
        folder = tempfile.mkdtemp()
        try:
            self.assertIsNone(fchba_stage.find_program(folder))
            for program in programs:
                with self.subTest(program):
                    path = os.path.join(folder, program)
                    open(path, "w").close()
                    self.assertEqual(fchba_stage.find_program(folder), path)
                    os.remove(path)
            for program in programs[:2]:
                open(os.path.join(folder, program), "w").close()
            self.assertIsNone(fchba_stage.find_program(folder), "two programs in one package")
        finally:
            shutil.rmtree(folder)


# Another local user, for the attacks on what the module runs as root: nobody, with its group.
OTHER_USER = 65534
SANDBOX = os.path.join(SOURCE, "tests", "sandbox", "sandbox")
AS_ROOT = os.geteuid() == 0
DUE_LINE = ("HBA=LPe12002-M8, Port=0, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, "
            "Firmware=US2.01A12, Boot Code=UB5.12A0, WWPN=10:00:00:00:c9:a0:00:01\n")


def stop(process):
    process.kill()
    process.communicate()


def as_other_user(script):
    """Starts the shell script as OTHER_USER, without supplementary groups."""
    return subprocess.Popen(["setpriv", "--reuid=%d" % OTHER_USER, "--regid=%d" % OTHER_USER,
                             "--clear-groups", "--", "sh", "-c", script],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def await_file(path, seconds=60):
    deadline = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError("%s did not appear within %d s" % (path, seconds))
        time.sleep(0.05)


def session_processes(pid):
    """Every process of pid's session: what a service stop signals."""
    def stat_fields(p):
        with open("/proc/%s/stat" % p) as f:
            return f.read().rsplit(")", 1)[1].split()

    session = stat_fields(pid)[3]
    found = []
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and stat_fields(entry)[3] == session:
                found.append(int(entry))
        except (IOError, IndexError):
            pass
    return found


def signal_all(pids, signums):
    for pid in pids:
        for signum in signums:
            try:
                os.kill(pid, signum)
            except ProcessLookupError:
                pass


@unittest.skipUnless(AS_ROOT, "folders of another user are made as root only")
class PathTrust(unittest.TestCase):
    """What the module judges before it stages or runs: every folder from / down."""

    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp())
        os.chmod(self.dir, 0o755)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def tree(self, entries):
        """entries: (name, mode or a link's target, owner); a mode with 0o100000 is a file."""
        for name, what, owner in entries:
            path = os.path.join(self.dir, name)
            if isinstance(what, str):
                os.symlink(what if what.startswith(".") else os.path.join(self.dir, what), path)
            elif what & 0o100000:
                write(path, "#!/bin/sh\n", what & 0o7777)
            else:
                os.mkdir(path)
                os.chmod(path, what)
            os.lchown(path, owner, owner)

    def judge(self, entries, name, opener):
        self.tree(entries)
        try:
            os.close(opener(os.path.join(self.dir, name), "the thing")[0])
        except fchba_trust.Untrusted as e:
            self.assertTrue(str(e).startswith("the thing cannot be used: "), str(e))
            return os.path.relpath(e.path, self.dir), e.reason
        return None

    def test_folders_and_links(self):
        other = OTHER_USER
        cases = [  # the tree, the folder judged, (the part at fault, its reason) or None
            ([("a", 0o755, 0), ("a/b", 0o700, 0)], "a/b", None),
            ([("a", 0o755, other), ("a/b", 0o700, 0)], "a/b", ("a", "owned by another user")),
            ([("a", 0o775, 0), ("a/b", 0o700, 0)], "a/b", ("a", "writable by group or others")),
            ([("a", 0o755, 0), ("a/b", 0o757, 0)], "a/b", ("a/b", "writable by group or others")),
            # Sticky: only an entry's owner can swap it, so root's entries may be trusted.
            ([("t", 0o1777, 0), ("t/b", 0o700, 0)], "t/b", None),
            ([("t", 0o1777, 0), ("t/b", 0o700, other)], "t/b", ("t/b", "owned by another user")),
            ([("a", 0o755, 0), ("l", "a", 0)], "l", None),
            ([("a", 0o755, 0), ("t", 0o1777, 0), ("t/l", "../a", other)], "t/l",
             ("t/l", "a symbolic link of another user")),
            # Root's link into another user's folder: what it names is judged too.
            ([("o", 0o755, other), ("o/b", 0o700, 0), ("l", "o/b", 0)], "l",
             ("o", "owned by another user")),
            ([], "none/b", ("none", "missing")),
            ([("f", 0o100644, 0)], "f/b", ("f", "not a folder")),
        ]
        for entries, name, fault in cases:
            with self.subTest(name=name, entries=entries):
                self.assertEqual(self.judge(entries, name, lambda p, s: (
                    fchba_trust.open_folder(p, s),)), fault)
                self.tearDown()
                self.setUp()

    def test_program_file(self):
        other = OTHER_USER
        cases = [  # the tree, the program judged, (the part at fault, its reason) or None
            ([("p", 0o100755, 0)], "p", None),
            ([("p", 0o100775, 0)], "p", ("p", "writable by group or others")),
            ([("p", 0o100755, other)], "p", ("p", "owned by another user")),
            ([("d", 0o755, 0)], "d", ("d", "not a regular file")),
            ([("o", 0o755, other), ("o/p", 0o100755, 0)], "o/p", ("o", "owned by another user")),
        ]
        for entries, name, fault in cases:
            with self.subTest(name=name, entries=entries):
                self.assertEqual(self.judge(entries, name, fchba_trust.open_file), fault)
                self.tearDown()
                self.setUp()

    def test_made_where_missing_and_judged_once_made(self):
        self.addCleanup(os.umask, os.umask(0o022))
        self.tree([("t", 0o1777, 0), ("t/taken", 0o700, OTHER_USER)])
        os.close(fchba_trust.open_folder(os.path.join(self.dir, "t", "new", "root"), "root",
                                         create=True))
        made = [os.stat(os.path.join(self.dir, "t", *names)) for names in (["new"],
                                                                           ["new", "root"])]
        self.assertEqual([(st.st_uid, st.st_mode & 0o7777) for st in made],
                         [(0, 0o755), (0, 0o700)])
        with self.assertRaises(fchba_trust.Untrusted) as e:
            fchba_trust.open_folder(os.path.join(self.dir, "t", "taken", "root"), "root",
                                    create=True)
        self.assertEqual(e.exception.reason, "owned by another user")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "t", "taken", "root")))

    def test_staging_refuses_before_it_removes_anything(self):
        self.tree([("o", 0o755, OTHER_USER), ("o/root", 0o700, 0), ("o/root/pkg", 0o700, 0)])
        write(os.path.join(self.dir, "o", "root", "pkg", "kept"), "")
        with self.assertRaises(fchba_trust.Untrusted) as e:
            fchba_stage.stage(os.path.join(self.dir, "none.tar"), "0" * 64,
                              os.path.join(self.dir, "o", "root", "pkg"))
        self.assertEqual(str(e.exception), "package root %s/o/root cannot be used: %s/o is "
                                           "owned by another user" % (self.dir, self.dir))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "o", "root", "pkg", "kept")))

    def test_a_check_makes_nothing_in_a_folder_it_cannot_trust(self):
        self.tree([("o", 0o755, OTHER_USER)])
        with self.assertRaises(fchba_trust.Untrusted) as e:
            fchba_stage.CheckCopy(os.path.join(self.dir, "o", "root", "pkg"))
        self.assertEqual(str(e.exception), "package root %s/o/root cannot be used: %s/o is "
                                           "owned by another user" % (self.dir, self.dir))
        self.assertEqual(os.listdir(os.path.join(self.dir, "o")), [])


class RunsWhatWasJudged(unittest.TestCase):
    """The run goes through the folders opened when they were judged, not through the path."""

    def test_a_swap_after_the_check_changes_nothing(self):
        top = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, top)
        script = '#!/bin/sh\necho "%s $* in $(pwd -P)"\nexit 3\n'
        cases = [  # where the program is, relative to the package folder
            "fchba-update",
            "../bin/fchba-update",
        ]
        for where in cases:
            with self.subTest(where):
                package = os.path.join(top, where.count("/") and "pkg2" or "pkg")
                program = os.path.normpath(os.path.join(package, where))
                for folder in (package, os.path.dirname(program)):
                    os.makedirs(folder, exist_ok=True)
                write(program, script % "judged", 0o755)
                opened = fchba_run.Program(program, package)
                # Both swapped for another user's choice once judged.
                for folder in set([package, os.path.dirname(program)]):
                    os.rename(folder, folder + ".judged")
                    os.makedirs(folder)
                write(program, script % "swapped", 0o755)
                run = opened.run(["/s"])
                self.assertEqual((run.rc, run.error), (3, None))
                self.assertEqual(run.stdout, "judged /s in %s.judged\n" % package)


class DetachedJob(unittest.TestCase):
    """The job protocol with a stand-in program that runs until the test releases it."""

    def setUp(self):
        self.root = os.path.realpath(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root)
        self.package = os.path.join(self.root, "pkg")
        os.mkdir(self.package)
        self.program = os.path.join(self.package, "fchba-update")
        write(self.program, '#!/bin/sh\necho $$ >started.new && mv started.new started\n'
                            'i=0\nwhile [ ! -e release ] && [ $i -lt 600 ]; do\n'
                            '  sleep 0.05; i=$((i + 1))\ndone\necho flashed\nexit 1\n', 0o755)
        self.addCleanup(self.release)

    def release(self):
        write(os.path.join(self.package, "release"), "")

    def start(self):
        job = fchba_job.start([self.program, "/s"], self.package, self.root)
        await_file(os.path.join(self.package, "started"))
        return job

    def running(self, job):
        return os.path.join(self.root, ".jobs", job + ".running")

    def test_result_is_taken_once(self):
        job = self.start()
        self.assertIsNone(fchba_job.wait(self.root, job, 0.2))
        with open(self.running(job)) as f:
            pid = int(f.read().split()[0])
        self.assertIn(pid, session_processes(pid))
        self.release()
        run = fchba_job.wait(self.root, job, 30)
        self.assertEqual((run.rc, run.stdout), (1, "flashed\n"))
        self.assertEqual(os.listdir(os.path.join(self.root, ".jobs")), [])
        with self.assertRaises(fchba_job.Lost):
            fchba_job.wait(self.root, job, 1)

    def test_a_wait_in_the_run_that_started_the_job_wakes_as_it_ends(self):
        job = self.start()
        self.release()
        started = time.monotonic()
        # Looks far apart: only the wrapper's end can wake the wait this early.
        with mock.patch.object(fchba_job, "_LOOK", 30):
            run = fchba_job.wait(self.root, job, 60)
        self.assertEqual(run.rc, 1)
        self.assertLess(time.monotonic() - started, 10)

    def test_neither_a_live_job_nor_a_result_is_lost(self):
        def killed(job):
            with open(os.path.join(self.package, "started")) as f:
                signal_all(session_processes(int(f.read())), [signal.SIGKILL])

        def files_removed(job):
            killed(job)
            shutil.rmtree(os.path.join(self.root, ".jobs"))

        def id_taken_by_another_process(job):
            killed(job)
            # A process that now has the wrapper's id, started at another time.
            write(self.running(job), "%d 1\n" % os.getpid())

        for spoil in (killed, files_removed, id_taken_by_another_process):
            with self.subTest(spoil.__name__):
                job = self.start()
                spoil(job)
                with self.assertRaises(fchba_job.Lost) as e:
                    fchba_job.wait(self.root, job, 10)
                self.assertEqual(str(e.exception), (
                    "the detached run (job %s) was lost: neither its process nor its result is "
                    "on the host; what it did is in the host's /var/zrk/Component.log and "
                    "/var/zrk/history.jsonl" % job))
                self.assertFalse(os.path.exists(self.running(job)))
                os.remove(os.path.join(self.package, "started"))


def sandbox_usable():
    return AS_ROOT and subprocess.run([SANDBOX, "--probe"], capture_output=True).returncode == 0


@unittest.skipUnless(sandbox_usable(), "needs root and a private mount namespace (tests/sandbox)")
class AttacksOnTheModule(unittest.TestCase):
    """The module as a play runs it, on the real program in the sandbox, attacked by another
    user or stopped as a service manager stops it."""

    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp())
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir)
        self.home = os.path.join(self.dir, "home")
        os.mkdir(self.home, 0o700)

    def package(self, root, sim):
        """A package in root with the simulated kit's settings sim; returns its folder."""
        src = os.path.join(self.dir, "src")
        os.makedirs(src, exist_ok=True)
        shutil.copy(os.path.join(SOURCE, "examples", "demo-package", "reference.xml"), src)
        package = os.path.join(root, "pkg")
        subprocess.run([os.path.join(SOURCE, "scripts", "make-package"), "--program",
                        os.path.join(BUILD, "fchba-update"), "--kit", KIT, src, package],
                       check=True, capture_output=True)
        os.mkdir(os.path.join(package, "elxflash-sim"))
        for name, text in dict(query=DUE_LINE, **sim).items():
            write(os.path.join(package, "elxflash-sim", name), text)
        return package

    def module(self, args):
        """Starts the module on this machine in a fresh sandbox; result() collects it."""
        env = dict(os.environ, HOME=self.home, ANSIBLE_COLLECTIONS_PATH=COLLECTIONS,
                   ANSIBLE_NOCOLOR="1", ANSIBLE_LOAD_CALLBACK_PLUGINS="1",
                   ANSIBLE_STDOUT_CALLBACK="fleet_json",
                   ANSIBLE_CALLBACK_PLUGINS=os.path.join(SOURCE, "tests", "ansible",
                                                         "callback_plugins"))
        play = subprocess.Popen([SANDBOX, "--", "ansible", "localhost", "-c", "local", "-i",
                                 "localhost,", "-e", "ansible_python_interpreter=/usr/bin/python3",
                                 "-m", "fchba.update.fchba_update", "-a", args],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                text=True)
        self.addCleanup(stop, play)
        return play

    def result(self, play):
        out, err = play.communicate(timeout=120)
        try:
            return json.loads(out)["plays"][0]["tasks"][0]["hosts"]["localhost"]
        except (ValueError, KeyError, IndexError):
            self.fail("no module result: %s %s" % (out[-2000:], err[-2000:]))

    def test_package_root_in_another_users_folder_swapped_once_the_report_runs(self):
        signals = os.path.join(self.dir, "signals")
        os.mkdir(signals)
        os.chmod(signals, 0o777)
        alice = os.path.join(self.dir, "alice")
        os.mkdir(alice)
        os.chown(alice, OTHER_USER, OTHER_USER)
        root = os.path.join(alice, "root")
        os.mkdir(root, 0o700)
        # The report run's adapter query waits until she has swapped the folder.
        package = self.package(root, {"on-query": (
            "touch %s/report-started\ni=0\nwhile [ ! -e %s/swapped ] && [ $i -lt 200 ]; do "
            "sleep 0.05; i=$((i + 1)); done\n" % (signals, signals))})
        marker = os.path.join(signals, "her-program-ran-as")
        swap = as_other_user(
            "i=0; while [ ! -e {s}/report-started ] && [ $i -lt 400 ]; do sleep 0.05; "
            "i=$((i + 1)); done; [ -e {s}/report-started ] || exit 1; "
            "mv {a}/root {a}/old && mkdir -p {a}/root/pkg && "
            "printf '#!/bin/sh\\nid -u >{m}\\nexit 2\\n' >{a}/root/pkg/fchba-update && "
            "chmod 755 {a}/root/pkg/fchba-update && touch {s}/swapped".format(
                s=signals, a=alice, m=marker))
        self.addCleanup(stop, swap)
        res = self.result(self.module("package=%s" % package))
        self.assertTrue(res.get("failed"), res)
        self.assertEqual(res.get("msg"), "package folder %s cannot be used: %s is owned by "
                                         "another user" % (package, alice))
        self.assertFalse(os.path.exists(marker), "her program ran as root")
        self.assertFalse(os.path.exists(os.path.join(package, "elxflash-sim", "calls")))

    def test_a_stop_of_every_process_of_the_detached_flash(self):
        cases = [  # what a stop sends to every process of the job, what the task says
            ([signal.SIGTERM, signal.SIGHUP, signal.SIGINT], "exit code 1: updated, reboot needed"),
            ([signal.SIGKILL], "the detached run (job %s) was lost: neither its process nor its "
                               "result is on the host; what it did is in the host's "
                               "/var/zrk/Component.log and /var/zrk/history.jsonl"),
        ]
        for signums, msg in cases:
            with self.subTest(signums):
                root = tempfile.mkdtemp(dir=self.dir)
                package = self.package(root, {"hold": ""})
                sim = os.path.join(package, "elxflash-sim")
                play = self.module("package=%s detach=true wait=2 timeout=30" % package)
                try:
                    await_file(os.path.join(sim, "flashing"))
                    with open(os.path.join(sim, "flashing")) as f:
                        signal_all(session_processes(int(f.read())), signums)
                    time.sleep(0.3)
                finally:
                    write(os.path.join(sim, "release"), "")
                res = self.result(play)
                if signums[0] == signal.SIGKILL:
                    self.assertTrue(res.get("failed"), res)
                    self.assertRegex(res.get("msg", ""), "^" + re.escape(msg).replace(
                        "%s", "[0-9a-f]{32}") + "$")
                else:
                    self.assertFalse(res.get("failed"), res.get("msg"))
                    self.assertEqual((res.get("msg"), res.get("rc")), (msg, 1))
                    self.assertTrue(res.get("log", "").endswith("Flash complete [1]\n"), res)
                # Nothing of the job is left behind.
                self.assertEqual(os.listdir(os.path.join(root, ".jobs")), [])


if __name__ == "__main__":
    try:
        unittest.main(verbosity=1)
    finally:
        shutil.rmtree(COLLECTIONS, ignore_errors=True)
