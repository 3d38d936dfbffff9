#!/usr/bin/env python3
"""The fleet flow end to end: real Ansible over SSH to simulated servers on this machine.

    fleet_test.py SOURCE_DIR BUILD_DIR

Four servers: one with an upgrade due, one up to date, one whose kit fails the flash, one
without a supported adapter. Exits 77 (skipped) where the fleet cannot be made.
"""

import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simfleet  # noqa: E402

PACKAGE = "fchba-2026.12"
SEPARATOR = "-" * 51 + "\n"
DUE = ("HBA=LPe12002-M8, Port=0, PCI ID=F100, VID=10DF, SSID=F100, SVID=10DF, "
       "Firmware=US2.01A12, Boot Code=UB5.12A0, WWPN=10:00:00:00:c9:a0:00:01\n")
FLASHED = DUE.replace("US2.01A12", "US2.02A1")
CURRENT = ("HBA=LPe16002B-M6, Port=0, PCI ID=E200, VID=10DF, SSID=E280, SVID=10DF, "
           "Firmware=14.4.731.21, Boot Code=UB11.4.204.20, WWPN=10:00:00:90:fa:b0:00:01\n")
UNSUPPORTED = ("HBA=LPe11002-M4, Port=0, PCI ID=FE00, VID=10DF, SSID=FE00, SVID=10DF, "
               "Firmware=ZS2.82X10, Boot Code=UB1.71A2, WWPN=10:00:00:00:c9:d0:00:01\n")
KITS = [
    {"query": DUE, "query-after-flash": FLASHED, "stdout": "sim: LPe12002 written\n"},
    {"query": CURRENT},
    {"query": DUE, "exit": "6\n", "stdout": "sim: LPe12002 flash failed\n"},
    {"query": UNSUPPORTED},
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what, flush=True)
    return condition


def step(title):
    print("== " + title, flush=True)


def results(doc, task):
    """Per host, the result of the named task in a json-callback run."""
    found = {}
    for play in doc.get("plays", []):
        for t in play["tasks"]:
            if t["task"]["name"].split(" : ")[-1] == task:
                found.update(t["hosts"])
    return found


def playbook(fleet, work, args, extra_env=None, timeout=300):
    env = fleet.environment()
    env["ANSIBLE_STDOUT_CALLBACK"] = "fleet_json"
    env.update(extra_env or {})
    r = fleet.controller(["ansible-playbook"] + args, cwd=work, env=env, timeout=timeout)
    try:
        doc = json.loads(r.stdout)
    except ValueError:
        print(r.stdout[-4000:], r.stderr[-4000:])
        doc = {}
    return r.returncode, doc, r


def failed_tasks(doc):
    return ["%s on %s: %s" % (t["task"]["name"], h, r.get("msg") or r)
            for play in doc.get("plays", []) for t in play["tasks"]
            for h, r in t["hosts"].items() if r.get("failed")]




def flashes(host):
    return [c for c in host.kit_calls() if not c.startswith("/q")]


class Rows(html.parser.HTMLParser):
    """Rows of the summary table as a browser's DOM holds them: (class, cells)."""

    def __init__(self):
        super().__init__()
        self.rows, self.cell, self.scripts = [], None, 0

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append((dict(attrs).get("class", ""), []))
        elif tag == "td":
            self.cell = ""
        elif tag in ("script", "img", "link", "iframe"):
            self.scripts += 1

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data

    def handle_endtag(self, tag):
        if tag == "td":
            self.rows[-1][1].append(self.cell)
            self.cell = None


def readme_commands(source):
    with open(os.path.join(source, "ansible", "README.md")) as f:
        text = f.read()
    block = re.search(r"<!-- fleet-commands -->\n```sh\n(.*?)```", text, re.S).group(1)
    return block.strip().splitlines()


def chromium_dom(fleet, page, work):
    browser = shutil.which("chromium")
    if not browser:
        print("SKIPPED: the HTML check needs chromium, which is not installed")
        return None
    profile = tempfile.mkdtemp(dir=work, prefix="chromium-")
    cmd = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--user-data-dir=" + profile, "--dump-dom", "file://" + page]
    if os.geteuid() == 0:
        cmd.insert(1, "--no-sandbox")
    # In the controller's namespace, where nothing outside the fleet can be reached anyway.
    r = fleet.controller(cmd, cwd=work, env=dict(fleet.environment(), HOME=profile),
                         timeout=120)
    check(r.returncode == 0, "chromium renders the summary: %s" % r.stderr[-2000:])
    return r.stdout


def main(source, build):
    try:
        simfleet.enter_private_namespaces([sys.executable, os.path.abspath(__file__), source,
                                           build])
    except simfleet.Unavailable as e:
        simfleet.skip(str(e))
    work = tempfile.mkdtemp(prefix="fchba-fleet-test-")
    fleet = simfleet.Fleet(KITS, PACKAGE, workdir=os.path.join(work, "fleet"))
    try:
        try:
            fleet.start()
        except (simfleet.Unavailable, subprocess.CalledProcessError) as e:
            simfleet.skip("cannot make the simulated fleet: %s" % e)
        run_flow(fleet, source, build, work)
    finally:
        fleet.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed checks" % len(failures))
    return 1 if failures else 0


def run_flow(fleet, source, build, work):
    due, current, failing, bare = fleet.hosts
    env = fleet.environment()
    step("package and collection")
    simfleet.build_package(source, build, os.path.join(work, PACKAGE))
    simfleet.install_collection(fleet, source)
    fleet.write_inventory(os.path.join(work, "fleet.ini"))
    commands = readme_commands(source)
    setup, check_cmd, summary_cmd, update_cmd = commands

    def readme(line, extra_env=None):
        e = dict(env, **(extra_env or {}))
        return fleet.controller(["bash", "-c", setup + "\n" + line], cwd=work, env=e)

    step("check mode flashes nothing")
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "--check",
                                        os.path.join(source, "ansible/playbooks/fleet-update.yml"),
                                        "-e", "fchba_package_src=%s/%s" % (work, PACKAGE)])
    checked = results(doc, "Check what an update would do")
    check(checked.get("h1", {}).get("changed") is True,
          "check: the due host would change: %s" % failed_tasks(doc))
    check(checked.get("h2", {}).get("changed") is False, "check: the current host would not")
    for host in fleet.hosts:
        check(host.kit_calls() and not flashes(host),
              "check mode: %s queried, never flashed: %s" % (host.name, host.kit_calls()))

    step("fleet check and summary (README commands)")
    r = readme(check_cmd)
    check(r.returncode != 0, "fleet check fails for the host without an adapter")
    with open(os.path.join(work, "fleet-summary.csv")) as f:
        csv_text = f.read()
    expected = [
        "host,status,device_id,product,type,active_version,available_version,action,duration,"
        "message",
        "h4,failed,,,,,,,,no supported adapter found (exit code 3: self-discovery report "
        "written)",
        "h1,upgrade due,10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Firmware,2.01A12,"
        "2.02A1,upgrade,180,",
        "h1,upgrade due,10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Boot BIOS ROM,5.12A0,"
        "5.12A0,rewrite,180,",
        "h3,upgrade due,10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Firmware,2.01A12,"
        "2.02A1,upgrade,180,",
        "h3,upgrade due,10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Boot BIOS ROM,5.12A0,"
        "5.12A0,rewrite,180,",
        "h2,up to date,10DF.E200.10DF.E280,LPe16002 16Gb Fibre Channel HBA,Firmware,14.4.731.21,"
        "14.4.731.21,rewrite,240,",
        "h2,up to date,10DF.E200.10DF.E280,LPe16002 16Gb Fibre Channel HBA,Boot BIOS ROM,"
        "11.4.204.20,11.4.204.20,rewrite,240,",
    ]
    check(csv_text.splitlines() == expected, "summary CSV rows:\n" + csv_text)
    r = readme(summary_cmd)
    check(r.returncode == 0 and "upgrade due" in r.stdout, "reading the summary: " + r.stderr)
    dom = chromium_dom(fleet, os.path.join(work, "fleet-summary.html"), work)
    if dom is not None:
        rows = Rows()
        rows.feed(dom)
        data = [(mark, ",".join(cells)) for mark, cells in rows.rows if cells]
        marks = [mark for mark, _ in data]
        check([text for _, text in data] == [line.replace('"', "") for line in expected[1:]],
              "summary page rows: %s" % data)
        check(marks == ["failed", "due", "due", "due", "due", "", ""], "row marks: %s" % marks)
        check(rows.scripts == 0, "summary page has no script or outside resource")
    for host in fleet.hosts:
        check(not flashes(host), "fleet check never flashes %s" % host.name)
        modes = [os.stat(host.path(p)).st_mode & 0o777
                 for p in ("/var/lib/fchba-update", "/var/lib/fchba-update/" + PACKAGE)]
        check(modes == [0o700, 0o700], "%s: package folders are private: %s" % (host.name, modes))

    step("a tampered package is refused before anything runs")
    tampered = os.path.join(work, "tampered", PACKAGE)
    shutil.copytree(os.path.join(work, PACKAGE), tampered)
    with open(os.path.join(tampered, "reference.xml"), "a") as f:
        f.write("<!-- changed -->\n")
    log_before, calls_before = current.component_log(), current.kit_calls()
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h2",
                                        os.path.join(source, "ansible/playbooks/fleet-update.yml"),
                                        "-e", "fchba_package_src=" + tampered])
    verify = results(doc, "Verify the package against its SHA256SUMS").get("h2", {})
    check(rc != 0 and verify.get("failed") and "reference.xml: FAILED" in verify.get("stdout", ""),
          "tampered package fails its verification: %s" % verify)
    check(current.component_log() == log_before and current.kit_calls() == calls_before,
          "the program never ran on the tampered package")

    step("rollout in batches (README command)")
    untouched = (bare.kit_calls(), bare.component_log())
    boot_id = open(due.path("/run/fleet-boot-id")).read()
    r = readme(update_cmd, {"ANSIBLE_STDOUT_CALLBACK": "fleet_json"})
    doc = json.loads(r.stdout)
    check(r.returncode == 2, "rollout ends failed: %d" % r.returncode)
    updated = results(doc, "Update the firmware")
    one = updated.get("h1", {})
    check(one.get("changed") is True and one.get("rc") == 1 and one.get("reboot_required") is True,
          "h1 updated, reboot required: %s" % {k: one.get(k) for k in ("changed", "rc")})
    check(one.get("log", "").startswith(SEPARATOR) and one["log"].count(SEPARATOR) == 1 and
          "sim: LPe12002 written" in one["log"] and one["log"].endswith("Flash complete [1]\n"),
          "h1 result holds this run's log part: %r" % one.get("log"))
    check(one.get("ansible_facts", {}).get("fchba_update", {}).get("upgrade_due") is True,
          "h1 facts say an upgrade was due")
    check(flashes(due) == ["/update"], "h1 flashed once: %s" % due.kit_calls())
    check(open(due.path("/run/fleet-boot-id")).read() == boot_id, "no reboot unless asked")
    check(updated.get("h2", {}).get("skipped") is True and not flashes(current),
          "h2 up to date: not flashed")
    three = updated.get("h3", {})
    check(three.get("failed") is True and three.get("rc") == 7 and
          "All updates failed." in three.get("log", "") and
          "Flash Engine exit code: 6" in three.get("log", "") and
          "sim: LPe12002 flash failed" in three.get("log", ""),
          "h3 failed with its log part: %s" % {k: three.get(k) for k in ("rc", "msg", "log")})
    check(doc["stats"]["h1"]["changed"] > 0 and doc["stats"]["h3"]["failures"] == 1,
          "recap: %s" % doc.get("stats"))
    check("h4" not in doc["stats"] and (bare.kit_calls(), bare.component_log()) == untouched,
          "the rollout stopped before h4: untouched")

    step("exit codes of the real program on one host")
    package_dir = "/var/lib/fchba-update/" + PACKAGE
    cases = [  # kit settings, failed, rc, words of the meaning
        ({"exit": "1\n"}, False, 3, "performed no operation"),
        ({"exit": "9\n"}, True, 9, "own code 9"),
        ({"signal": "TERM\n"}, True, 143, "do not reboot blindly"),
    ]
    for kit, failed, code, words in cases:
        sim = failing.sim_dir()
        for name in ("exit", "signal"):
            if os.path.exists(os.path.join(sim, name)):
                os.remove(os.path.join(sim, name))
        for name, content in kit.items():
            with open(os.path.join(sim, name), "w") as f:
                f.write(content)
        r = fleet.controller(["ansible", "-i", "fleet.ini", "h3", "-m",
                              "fchba.update.fchba_update", "-a", "package=" + package_dir],
                             cwd=work, env=dict(env, ANSIBLE_LOAD_CALLBACK_PLUGINS="1",
                                                ANSIBLE_STDOUT_CALLBACK="fleet_json"))
        res = json.loads(r.stdout)["plays"][0]["tasks"][0]["hosts"]["h3"]
        check(bool(res.get("failed")) == failed and res.get("rc") == code and
              words in res.get("rc_meaning", ""), "kit %s: %s" % (kit, res.get("rc_meaning")))
    r = fleet.controller(["ansible", "-i", "fleet.ini", "h4", "-m", "fchba.update.fchba_update",
                          "-a", "package=%s allow_no_adapter=true" % package_dir], cwd=work,
                         env=env)
    check(r.returncode == 0 and "no supported adapter found; allowed" in r.stdout + r.stderr,
          "h4 without an adapter is fine when allowed: " + r.stdout[-500:] + r.stderr[-500:])

    step("reboot when asked, then nothing is left to upgrade")
    rc, doc, out = playbook(fleet, work, [
        "-i", "fleet.ini", "-l", "h1", os.path.join(source, "ansible/playbooks/fleet-update.yml"),
        "-e", "fchba_package_src=%s/%s" % (work, PACKAGE), "-e", "fchba_reboot=true",
        "-e", "fchba_reboot_command=%s/elxflash-sim/reboot" % package_dir,
        "-e", "fchba_boot_time_command='cat /run/fleet-boot-id'"])
    rebooted = results(doc, "Reboot after the firmware update").get("h1", {})
    verified = results(doc, "Check that nothing is left to upgrade").get("h1", {})
    check(rc == 0 and rebooted.get("rebooted") is True, "h1 rebooted: %s" % rebooted)
    check(verified.get("upgrade_due") is False, "after the reboot nothing is due: %s" % verified)
    check(open(due.path("/run/fleet-boot-id")).read() != boot_id, "the boot id changed")


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
