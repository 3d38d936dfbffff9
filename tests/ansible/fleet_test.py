#!/usr/bin/env python3
"""The fleet flow end to end: real Ansible over SSH to simulated servers on this machine.

    fleet_test.py SOURCE_DIR BUILD_DIR

Seven servers of three vendors, in this order: an Emulex server with an upgrade due, a QLogic
and a Brocade server with an upgrade due, a second Emulex server with an upgrade due, one whose
kit fails the flash, one up to date, one without a supported adapter. Exits 77 (skipped) where
the fleet cannot be made.
"""

import csv
import hashlib
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import simfleet  # noqa: E402

PACKAGE = "fchba-2026.12"
QLOGIC = "fchba-qlogic-2026.12"
BROCADE = "fchba-brocade-2026.12"
TASK = "Stage the package, check it, and update when due"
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
    {"vendor": "qlogic"},
    {"vendor": "brocade"},
    {"query": DUE, "stdout": "sim: LPe12002 written\n", "sleep": "3\n"},
    {"query": DUE, "exit": "6\n", "stdout": "sim: LPe12002 flash failed\n"},
    {"query": CURRENT},
    {"query": UNSUPPORTED},
]
# Batches of the rollout: the first host alone, then the QLogic and Brocade servers, then three
# servers of which one fails, so that the last server is never reached.
EMULEX_DUE = [
    "10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Firmware,2.01A12,2.02A1,upgrade,180,",
    "10DF.F100.10DF.F100,LPe12002 8Gb Fibre Channel HBA,Boot BIOS ROM,5.12A0,5.12A0,rewrite,"
    "180,"]
# A host's rows stay together under its status; a row's status is its image's own.
EXPECTED_CHECK = [
    "host,status,device_id,product,type,active_version,available_version,action,duration,"
    "message,last_flashed",
    "h7,no adapter,,,,,,,,no supported adapter found,",
] + ["%s,%s,%s," % (h, "upgrade due" if ",upgrade," in row else "up to date", row)
     for h, rows in (
    ("h1", EMULEX_DUE),
    ("h2", ["1077.2532.1077.015D,QLE2562 8Gb Fibre Channel HBA,Multiboot Image,2.10,3.00,upgrade,"
            "120,",
            "1077.2031.1077.0263,QLE2672 16Gb Fibre Channel HBA,Multiboot Image,3.65,3.65,rewrite,"
            "150,"]),
    ("h3", ["1657.0013.1657.0014,BR-825 8Gb Fibre Channel HBA,Boot BIOS ROM,3.1.0.0,3.2.0.12,"
            "upgrade,300,",
            "1657.0022.1657.002a,BR-1860 16Gb Fabric Adapter,Boot BIOS ROM,3.2.0.12,3.2.0.12,"
            "rewrite,360,"]),
    ("h4", EMULEX_DUE), ("h5", EMULEX_DUE)) for row in rows] + [
    "h6,up to date,10DF.E200.10DF.E280,LPe16002 16Gb Fibre Channel HBA,Firmware,14.4.731.21,"
    "14.4.731.21,rewrite,240,,",
    "h6,up to date,10DF.E200.10DF.E280,LPe16002 16Gb Fibre Channel HBA,Boot BIOS ROM,"
    "11.4.204.20,11.4.204.20,rewrite,240,,",
]
# host, batch, state before, what was done, exit code, reboot pending
EXPECTED_ROLLOUT = [
    ["host", "batch", "before", "done", "rc", "reboot_pending"],
    ["h1", "1", "upgrade due", "flashed", "1", "yes"],
    ["h2", "2", "upgrade due", "flashed", "1", "yes"],
    ["h3", "2", "upgrade due", "flashed", "1", "yes"],
    ["h4", "3", "upgrade due", "flashed", "1", "yes"],
    ["h5", "3", "upgrade due", "failed", "7", "no"],
    ["h6", "3", "up to date", "nothing to do", "2", "no"],
    ["h7", "", "", "not reached", "", ""],
]
SERIAL = '{"fchba_serial": [1, 2, 3]}'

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
    env["PWD"] = work  # as a shell in the folder would set it: the summaries go there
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




def host_package(packages, host):
    return packages[host.vendor]


def rebuild_sums(folder):
    os.remove(os.path.join(folder, "SHA256SUMS"))
    names = sorted(os.path.relpath(os.path.join(top, f), folder)
                   for top, _, files in os.walk(folder) for f in files)
    sums = subprocess.run(["sha256sum", "--"] + names, cwd=folder, check=True, text=True,
                          capture_output=True).stdout
    with open(os.path.join(folder, "SHA256SUMS"), "w") as f:
        f.write(sums)


def flashes(host):
    return [c for c in host.kit_calls() if "/q" not in c.split()]


# What the program itself writes on every run, a check's report run too.
PROGRAM_FILES = ("/var/zrk/Component.log", "/var/zrk/history.jsonl", "/var/zrk/fchba-update.lock",
                 "/var/zrk/fchba-update.lock.d")


def files_of(host):
    """Every file and folder below the host's /var and /tmp with a hash of its content, but
    the program's own log, history and lock."""
    found = {}
    for top in ("/var", "/tmp"):
        base = host.path(top)
        for folder, dirs, names in os.walk(base):
            for name in dirs + names:
                path = os.path.join(folder, name)
                inside = top + path[len(base):]
                if inside in PROGRAM_FILES:
                    continue
                if os.path.isfile(path) and not os.path.islink(path):
                    with open(path, "rb") as f:
                        found[inside] = hashlib.sha256(f.read()).hexdigest()
                else:
                    found[inside] = "folder" if os.path.isdir(path) else "other"
    return found


def flashed_record(host, folder, boot_id=None):
    """Appends the history line a flash that needs a reboot leaves, as the program writes it."""
    record = {"time": "2026-12-18T22:47:16Z", "boot_id": boot_id or host.boot_id(),
              "program": folder + "/fchba-update", "version": "1.0.0", "folder": folder,
              "arguments": ["/s"], "exit_code": 1, "meaning": "updated, reboot needed",
              "flashed": True, "adapters": []}
    with open(host.path("/var/zrk/history.jsonl"), "a") as f:
        f.write(json.dumps(record) + "\n")


def changes(doc):
    """Per host, the changed count of the recap."""
    return dict((h, counts.get("changed")) for h, counts in doc.get("stats", {}).items())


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
    fleet = simfleet.Fleet(KITS, {"emulex": PACKAGE, "qlogic": QLOGIC, "brocade": BROCADE},
                           workdir=os.path.join(work, "fleet"), hba_library=os.path.join(
                               build, "tests", "fakes", "hba", "libfchba_fake_hbaapi_zrkfc.so"))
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
    due, qlogic, brocade, due2, failing, current, bare = fleet.hosts
    env = fleet.environment()
    step("packages and collection")
    packages = {}
    for vendor, name in (("emulex", PACKAGE), ("qlogic", QLOGIC), ("brocade", BROCADE)):
        packages[vendor] = os.path.join(work, name)
        simfleet.build_package(build, packages[vendor], vendor)
    simfleet.install_collection(fleet)
    # The README's working folder: the collection's examples with the fleet's own inventory.
    for name in os.listdir(os.path.join(source, "ansible", "examples")):
        shutil.copy(os.path.join(source, "ansible", "examples", name), work)
    fleet.write_inventory(os.path.join(work, "fleet.ini"), packages)
    check_cmd, summary_cmd, update_cmd = readme_commands(source)

    def readme(line, extra_env=None):
        r = fleet.controller(["bash", "-c", line], cwd=work, env=dict(env, **(extra_env or {})))
        check("running playbook inside collection" not in r.stderr + r.stdout,
              "no collection warning: %s" % r.stderr[-500:])
        return r

    step("check mode flashes nothing, leaves every host as it was, and shows every host")
    found_before = dict((host.name, files_of(host)) for host in fleet.hosts)
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "--check", "--diff", "-e", SERIAL,
                                        "fchba.update.fleet_update"])
    checked = results(doc, TASK)
    for host in fleet.hosts:
        check(files_of(host) == found_before[host.name],
              "check mode left %s's files as they were: %s" % (
                  host.name, set(files_of(host).items()) ^ set(found_before[host.name].items())))
    shown = checked.get("h1", {}).get("diff", {})
    check(shown.get("before", "").splitlines() == [
        "LPe12002 8Gb Fibre Channel HBA 10DF.F100.10DF.F100 Firmware: 2.01A12",
        "LPe12002 8Gb Fibre Channel HBA 10DF.F100.10DF.F100 Boot BIOS ROM: 5.12A0, package "
        "5.12A0 (rewrite, not flashed)"] and shown.get("after", "").splitlines()[0] ==
        "LPe12002 8Gb Fibre Channel HBA 10DF.F100.10DF.F100 Firmware: 2.02A1 (upgrade)",
        "--diff shows installed and package versions and the action per image: %s" % shown)
    would = dict((h, checked.get(h, {}).get("changed")) for h in ("h1", "h2", "h3", "h6"))
    check(would == {"h1": True, "h2": True, "h3": True, "h6": False},
          "check: due hosts would change, the current one not: %s %s" % (would, failed_tasks(doc)))
    check(checked.get("h7", {}).get("no_adapter") is True and rc != 0,
          "check reaches the host without an adapter and fails it at the end: %s" % rc)
    for host in fleet.hosts:
        check(host.kit_calls() is not None and not flashes(host),
              "check mode: %s never flashed: %s" % (host.name, host.kit_calls()))

    step("fleet check and summary (README commands)")
    r = readme(check_cmd)
    check(r.returncode != 0 and "h7" in r.stdout, "fleet check fails the host without an adapter")
    with open(os.path.join(work, "fleet-summary.csv")) as f:
        csv_text = f.read()
    check(csv_text.splitlines() == EXPECTED_CHECK, "summary CSV rows:\n" + csv_text)
    r = readme(summary_cmd)
    lines = r.stdout.splitlines()
    # Every column starts at the same place on every line, also after quoted commas.
    starts = set(len(line) - len(line.split("  upgrade due")[-1]) for line in lines
                 if "  upgrade due" in line)
    check(r.returncode == 0 and len(lines) == len(EXPECTED_CHECK) and len(starts) == 1 and
          lines[0].startswith("host  "), "reading the summary: %s %s" % (r.stdout, r.stderr))
    dom = chromium_dom(fleet, os.path.join(work, "fleet-summary.html"), work)
    if dom is not None:
        rows = Rows()
        rows.feed(dom)
        data = [(mark, ",".join(cells)) for mark, cells in rows.rows if cells]
        marks = [mark for mark, _ in data]
        check([text for _, text in data] == [l.replace('"', "") for l in EXPECTED_CHECK[1:]],
              "summary page rows: %s" % data)
        check(marks == ["failed"] + ["due", ""] * 5 + ["", ""], "row marks: %s" % marks)
        check(rows.scripts == 0, "summary page has no script or outside resource")
        check("7 hosts: 0 failed, 1 no adapter, 5 upgrade due, 0 reboot pending, 1 up to date"
              in dom,
              "the count line agrees with the rows")
    for host in fleet.hosts:
        check(not flashes(host), "fleet check never flashes %s" % host.name)
        modes = [os.stat(host.path(p)).st_mode & 0o777
                 for p in (simfleet.PACKAGE_ROOT, "%s/%s" % (simfleet.PACKAGE_ROOT,
                                                            os.path.basename(host_package(
                                                                packages, host))))]
        check(modes == [0o700, 0o700], "%s: package folders are private: %s" % (host.name, modes))
    program = os.path.join(current.package_dir(), "fchba-update")
    check(os.path.getsize(program) < os.path.getsize(os.path.join(build, "fchba-update")) / 4,
          "the staged program is stripped: %d bytes" % os.path.getsize(program))

    step("tags: listed, and stage,check reports without a flash")
    r = fleet.controller(["ansible-playbook", "-i", "fleet.ini", "--list-tags",
                          "fchba.update.fleet_update"], cwd=work, env=env)
    listed = re.findall(r"TASK TAGS: \[(.*)\]", r.stdout)
    check(listed and set(["stage", "check", "flash", "summary"]) <= set(
        t.strip() for t in listed[0].split(",")), "--list-tags: %s" % r.stdout[-800:])
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h1", "--tags", "stage,check",
                                        "fchba.update.fleet_update"])
    tagged = results(doc, TASK).get("h1", {})
    check(rc == 0 and tagged.get("rc") == 3 and tagged.get("upgrade_due") is True and
          not flashes(due) and
          [r.get("written") for r in results(doc, "Write the rollout summary").values()] == [[]],
          "--tags stage,check reports, flashes nothing and writes no summary: %s" % (
              {k: tagged.get(k) for k in ("rc", "msg")}))

    step("a warm check is one module run per host")
    rc, doc, out = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h6", "-vvv",
                                          "fchba.update.fleet_check"],
                            {"ANSIBLE_STDOUT_CALLBACK": "default"})
    runs = [line for line in out.stdout.splitlines() if "SSH: EXEC" in line]
    check(rc == 0 and len(runs) == 1, "warm check of h6: one SSH command: %s" % runs)

    step("a stale file is gone when a changed package is staged")
    stale = os.path.join(work, "stale", PACKAGE)
    shutil.copytree(packages["emulex"], stale)
    with open(os.path.join(stale, "notes.txt"), "w") as f:
        f.write("first edition\n")
    rebuild_sums(stale)
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h6", "fchba.update.fleet_check",
                                        "-e", "fchba_package_src=" + stale])
    check(rc == 0 and os.path.exists(os.path.join(current.package_dir(), "notes.txt")),
          "the package with the note is staged: %s" % failed_tasks(doc))
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h6", "fchba.update.fleet_check"])
    check(rc == 0 and results(doc, TASK).get("h6", {}).get("staged") is True and
          not os.path.exists(os.path.join(current.package_dir(), "notes.txt")),
          "the note of the earlier copy is gone: %s" % os.listdir(current.package_dir()))

    step("a tampered package is refused and removed before anything runs")
    tampered = os.path.join(work, "tampered", PACKAGE)
    shutil.copytree(packages["emulex"], tampered)
    with open(os.path.join(tampered, "reference.xml"), "a") as f:
        f.write("<!-- changed -->\n")
    log_before, calls_before = current.component_log(), current.kit_calls()
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h6", "fchba.update.fleet_check",
                                        "-e", "fchba_package_src=" + tampered])
    refused = results(doc, TASK).get("h6", {})
    words = "checksum of reference.xml does not match SHA256SUMS"
    check(rc != 0 and refused.get("failed") and words in refused.get("msg", ""),
          "tampered package fails its verification: %s" % refused.get("msg"))
    with open(os.path.join(work, "fleet-summary.csv")) as f:
        summary = f.read()
        check(words in summary, "the summary row says which checksum failed: " + summary)
    check(not os.path.exists(current.package_dir()), "the refused package is removed")
    check(current.component_log() == log_before and current.kit_calls() == calls_before,
          "the program never ran on the tampered package")

    step("rollout in batches, stopped inside the third (README command)")
    untouched = (bare.kit_calls(), bare.component_log())
    boot_id = open(due.path("/run/fleet-boot-id")).read()
    started = time.monotonic()
    r = readme(update_cmd + " -e '%s'" % SERIAL, {"ANSIBLE_STDOUT_CALLBACK": "fleet_json"})
    took = time.monotonic() - started
    doc = json.loads(r.stdout)
    # h4's flash takes 3 s: a look that waited its whole 60 s would show here.
    check(took < 60, "the rollout waits for flashes, not for look intervals: %.0f s" % took)
    check(r.returncode == 2, "rollout ends failed: %d" % r.returncode)
    updated = results(doc, TASK)
    one = updated.get("h1", {})
    check(one.get("changed") is True and one.get("rc") == 1 and one.get("reboot_required") is True,
          "h1 updated, reboot required: %s" % {k: one.get(k) for k in ("changed", "rc", "msg")})
    check(one.get("log", "").startswith(SEPARATOR) and one["log"].count(SEPARATOR) == 1 and
          "sim: LPe12002 written" in one["log"] and one["log"].endswith("Flash complete [1]\n"),
          "h1 result holds this run's log part: %r" % one.get("log"))
    check(one.get("ansible_facts", {}).get("fchba_update", {}).get("upgrade_due") is True,
          "h1 facts say an upgrade was due")
    for host in (due, qlogic, brocade, due2):
        check(len(flashes(host)) == 1, "%s flashed once: %s" % (host.name, host.kit_calls()))
        res = updated.get(host.name, {})
        check(res.get("rc") == 1 and res.get("program", "").endswith(
            "fchba-update" + {"emulex": ""}.get(host.vendor, "-" + host.vendor)),
            "%s ran its package's own program: %s" % (host.name, res.get("program")))
    check(open(due.path("/run/fleet-boot-id")).read() == boot_id, "no reboot unless asked")
    up = updated.get("h6", {})
    check(up.get("rc") == 2 and "up to date" in up.get("rc_meaning", "") and not flashes(current),
          "h6 up to date says rc 2: %s" % {k: up.get(k) for k in ("rc", "rc_meaning")})
    five = updated.get("h5", {})
    check(five.get("failed") is True and five.get("rc") == 7 and
          "All updates failed." in five.get("log", "") and
          "Flash Engine exit code: 6" in five.get("log", "") and
          "sim: LPe12002 flash failed" in five.get("log", ""),
          "h5 failed with its log part: %s" % {k: five.get(k) for k in ("rc", "msg", "log")})
    check(re.match(r"firmware update failed \(exit code 7: failed: [^)]*\): .*"
                   r"All updates failed\.", five.get("msg", "")) is not None,
          "h5's message ends with what the run said: %s" % five.get("msg"))
    check(doc["stats"].get("h5", {}).get("failures") == 1, "recap: %s" % doc.get("stats"))
    check((bare.kit_calls(), bare.component_log()) == untouched, "h7 after the stop: untouched")
    with open(os.path.join(work, "fleet-rollout.csv")) as f:
        rollout = [[row[i] for i in (0, 1, 2, 4, 5, 7)] for row in csv.reader(f)]
    check(rollout == EXPECTED_ROLLOUT, "rollout summary: %s" % rollout)
    shown = [line for res in results(doc, "Show what this batch did").values()
             for line in res.get("msg", [])]
    check(len(shown) == 6 and shown[0].startswith("h1: flashed, reboot pending (exit code 1"),
          "the console shows what each batch did: %s" % shown)

    step("the default output: what was flashed, no header per host")
    # Rebooted since their flash (the program's own history says it), so they flash again.
    for host in (qlogic, brocade):
        with open(host.path("/run/fleet-boot-id"), "w") as f:
            f.write(str(uuid.uuid4()) + "\n")
    r = readme(update_cmd + " -l h2,h3 -e '{\"fchba_serial\": [2]}'")
    check(r.returncode == 0 and "h2: flashed, reboot pending" in r.stdout and
          "h3: flashed, reboot pending" in r.stdout and
          r.stdout.count("TASK [Show what this batch did]") == 1 and
          r.stdout.count("Stage the package, check it, and update when due]") == 1,
          "default output of a rollout: %s" % r.stdout[-3000:])

    step("reboot pending: a flash since the current boot is not repeated")
    package_dir = "%s/%s" % (simfleet.PACKAGE_ROOT, PACKAGE)
    for host in (due, qlogic, brocade, due2):
        flashed_record(host, "%s/%s" % (simfleet.PACKAGE_ROOT, host.fleet.packages[host.vendor]))
    settled = "-l", "h1,h2,h3,h4,h6"
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", settled[0], settled[1],
                                        "fchba.update.fleet_check"])
    check(rc == 0 and set(changes(doc).values()) == {0},
          "a second check with nothing to do changes nothing: %s" % changes(doc))
    one = results(doc, TASK).get("h1", {})
    facts = one.get("ansible_facts", {}).get("fchba_update", {})
    check(one.get("changed") is False and "reboot pending" in one.get("msg", "") and
          facts.get("reboot_pending") is True and facts.get("last_flash") ==
          "2026-12-18T22:47:16Z" and facts.get("rc") == 3 and facts.get("no_adapter") is False
          and facts.get("program", "").endswith("/fchba-update") and "rc_meaning" in facts and
          one.get("history", {}).get("exit_code") is not None,
          "h1 reports reboot pending with its last flash: %s" % one)
    with open(os.path.join(work, "fleet-summary.csv")) as f:
        pending = [row for row in csv.reader(f) if row[0] == "h1"]
    check([(row[1], row[-1]) for row in pending] == [
        ("reboot pending", "2026-12-18T22:47:16Z"), ("up to date", "2026-12-18T22:47:16Z")],
        "the summary says reboot pending and when h1 was flashed: %s" % pending)
    # A batch of three with one failure is within 40 %: the rollout goes on to h7. This and
    # the next rollout keep facts in a cache that outlives a run, as many controllers do.
    cache = {"ANSIBLE_CACHE_PLUGIN": "jsonfile",
             "ANSIBLE_CACHE_PLUGIN_CONNECTION": os.path.join(work, "fact-cache")}
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-e", SERIAL, "-e",
                                        "fchba_max_fail_percentage=40",
                                        "fchba.update.fleet_update"], cache)
    check(rc == 2 and "h7" in results(doc, TASK) and
          [len(flashes(h)) for h in (due, qlogic, brocade, due2)] == [1, 2, 2, 1],
          "a tolerated failure goes on, and nothing pending is flashed again: %s %s" % (
              rc, [h.kit_calls() for h in (due, qlogic, brocade)]))
    with open(os.path.join(work, "fleet-rollout.csv")) as f:
        done = dict((row[0], (row[2], row[4], row[7])) for row in csv.reader(f))
    check(done.get("h1") == ("reboot pending", "nothing to do", "yes") and
          done.get("h7", ("", ""))[1] == "failed",
          "the rollout rows say reboot pending and reach h7: %s" % done)
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", settled[0], settled[1],
                                        "fchba.update.fleet_update"], cache)
    check(rc == 0 and set(changes(doc).values()) == {0},
          "a second rollout with nothing to do changes nothing: %s %s" % (
              changes(doc), failed_tasks(doc)))
    with open(os.path.join(work, "fleet-rollout.csv")) as f:
        again = dict((row[0], (row[1], row[4])) for row in list(csv.reader(f))[1:])
    # Five hosts in the default batches: one each.
    check(again == dict((h, (str(n), "nothing to do"))
                        for n, h in enumerate(settled[1].split(","), 1)),
          "the second rollout's rows are its own, not the cached run's: %s" % again)
    stamps = []
    for _ in range(2):
        playbook(fleet, work, ["-i", "fleet.ini", settled[0], settled[1],
                               "fchba.update.fleet_check"])
        stamps.append([os.stat(os.path.join(work, "fleet-summary." + x)).st_mtime_ns
                       for x in ("csv", "html")])
    check(stamps[0] == stamps[1], "an unchanged summary is not written again")
    # Another boot id counts as rebooted; force flashes whatever the history says.
    with open(due.path("/run/fleet-boot-id"), "w") as f:
        f.write(str(uuid.uuid4()) + "\n")
    rc, doc, _ = playbook(fleet, work, ["-i", "fleet.ini", "-l", "h1,h2",
                                        "fchba.update.fleet_check"])
    check([results(doc, TASK).get(h, {}).get("reboot_pending") for h in ("h1", "h2")] ==
          [False, True], "after a reboot h1 is not pending, h2 still is")
    r = fleet.controller(["ansible", "-i", "fleet.ini", "h2", "-m", "fchba.update.fchba_update",
                          "-a", "package=%s/%s force=true" % (simfleet.PACKAGE_ROOT, QLOGIC)],
                         cwd=work, env=env)
    check(r.returncode == 0 and len(flashes(qlogic)) == 3,
          "force flashes a host with a reboot pending: %s" % r.stdout[-1000:])

    step("exit codes of the real program on one host")
    cases = [  # kit settings, failed, rc, words of the meaning
        ({"exit": "1\n"}, False, 3, "performed no operation"),
        ({"exit": "9\n"}, True, 9, "own code 9"),
        ({"signal": "USR1\n"}, True, 138, "do not reboot blindly"),  # the kit starts with TERM ignored
    ]
    for kit, failed, code, words in cases:
        sim = failing.sim_dir()
        for name in ("exit", "signal"):
            if os.path.exists(os.path.join(sim, name)):
                os.remove(os.path.join(sim, name))
        for name, content in kit.items():
            with open(os.path.join(sim, name), "w") as f:
                f.write(content)
        r = fleet.controller(["ansible", "-i", "fleet.ini", "h5", "-m",
                              "fchba.update.fchba_update", "-a", "package=" + package_dir],
                             cwd=work, env=dict(env, ANSIBLE_LOAD_CALLBACK_PLUGINS="1",
                                                ANSIBLE_STDOUT_CALLBACK="fleet_json"))
        res = json.loads(r.stdout)["plays"][0]["tasks"][0]["hosts"]["h5"]
        check(bool(res.get("failed")) == failed and res.get("rc") == code and
              words in res.get("rc_meaning", ""), "kit %s: %s" % (kit, res.get("rc_meaning")))
    r = fleet.controller(["ansible", "-i", "fleet.ini", "h7", "-m", "fchba.update.fchba_update",
                          "-a", "package=%s allow_no_adapter=true" % package_dir], cwd=work,
                         env=env)
    check(r.returncode == 0 and "no supported adapter found; allowed" in r.stdout + r.stderr,
          "h7 without an adapter is fine when allowed: " + r.stdout[-500:] + r.stderr[-500:])

    r = fleet.controller(["ansible", "-i", "fleet.ini", "h6", "-B", "60", "-P", "1", "-m",
                          "fchba.update.fchba_update", "-a", "package=" + package_dir],
                         cwd=work, env=dict(env, ANSIBLE_LOAD_CALLBACK_PLUGINS="1",
                                            ANSIBLE_STDOUT_CALLBACK="fleet_json"))
    res = json.loads(r.stdout)["plays"][0]["tasks"][0]["hosts"].get("h6", {})
    check(res.get("rc") == 2 and res.get("finished") == 1,
          "the module runs under the task's own async: %s" % {k: res.get(k) for k in (
              "rc", "finished", "msg")})

    step("one machine: the examples' localhost inventory, without SSH")
    # On h6 itself, as its administrator would run it there.
    base = current.path("/root/try")
    shutil.copytree(os.path.join(source, "ansible", "examples"), base)
    shutil.copytree(packages["emulex"], os.path.join(base, "pkg"))
    shutil.copytree(os.path.join(source, "ansible"),
                    os.path.join(base, "collections", "ansible_collections", "fchba", "update"))
    # Its root too (-r): where the tests run in a chroot, the mount namespace's own root is not
    # the server's. nsenter opens the working folder before it enters, so it is named from here.
    r = subprocess.run(["nsenter", "-t", str(current.sshd.pid), "-m", "-n", "-u", "-r",
                        "--wd=" + base, "--",
                        "ansible-playbook", "-i", "localhost.ini", "fleet-check.yml", "-e",
                        "fchba_package_src=/root/try/pkg"], cwd=base, capture_output=True,
                       text=True, timeout=300, env=dict(
                           PATH=env["PATH"], HOME="/root/try", LANG="C.UTF-8",
                           PYTHONDONTWRITEBYTECODE="1", PWD="/root/try", ANSIBLE_NOCOLOR="1",
                           ANSIBLE_COLLECTIONS_PATH="/root/try/collections"))
    summary = os.path.join(base, "fleet-summary.csv")
    rows = open(summary).read().splitlines()[1:] if os.path.exists(summary) else []
    check(r.returncode == 0 and len(rows) == 2 and
          all(row.startswith("localhost,up to date,") for row in rows),
          "the one-machine check: %s %s %s" % (rows, r.stdout[-1500:], r.stderr[-1500:]))

    step("reboot when asked, then nothing is left to upgrade")
    rc, doc, out = playbook(fleet, work, [
        "-i", "fleet.ini", "-l", "h1", "fchba.update.fleet_update", "-e", "fchba_reboot=true",
        "-e", "fchba_reboot_command=%s/reboot" % simfleet.SIM,
        "-e", "fchba_boot_time_command='cat /run/fleet-boot-id'"])
    rebooted = results(doc, "Reboot after the firmware update").get("h1", {})
    verified = results(doc, "Check that nothing is left to upgrade").get("h1", {})
    check(rc == 0 and rebooted.get("rebooted") is True, "h1 rebooted: %s" % rebooted)
    check(verified.get("upgrade_due") is False, "after the reboot nothing is due: %s" % verified)
    check(open(due.path("/run/fleet-boot-id")).read() != boot_id, "the boot id changed")
    with open(os.path.join(work, "fleet-rollout.csv")) as f:
        after = [(row[4], row[7]) for row in csv.reader(f) if row[0] == "h1"]
    check(after == [("flashed", "no")], "the rollout summary shows the reboot: %s" % after)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
