#!/usr/bin/env python3
"""ansible-test sanity on the collection with the tools this machine has installed.

    sanity.py SOURCE_DIR [TEST...]

ansible-test runs most of its tests in virtual environments that it fills from the network
with its own pinned tools. Offline, this gives each such test an environment that sees the
system's packages instead (pylint, pycodestyle, yamllint, voluptuous), so that the tests run
as ansible-test runs them, with its own configuration. A test whose tool is missing is
skipped, and says so. Exits 0 when every test that ran passed.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile

ANSIBLE_TEST = "/usr/bin/ansible-test"
PYTHON = "/usr/bin/python3"
# The Python modules a test needs beside ansible-core; without them it is skipped.
TOOLS = {
    "pep8": ["pycodestyle"],
    "pylint": ["pylint"],
    "yamllint": ["yamllint"],
    "validate-modules": ["voluptuous"],
    "runtime-metadata": ["voluptuous"],
    "changelog": ["antsibull_changelog"],
}
NO_PIP = re.compile(r'FATAL: Python [\d.]+ at "(.+)/bin/python" does not have pip available')
# Each test has an environment of its own; a few more than ansible-test has in all.
MAX_ROUNDS = 40


def missing(test):
    return [name for name in TOOLS.get(test, []) if importlib.util.find_spec(name) is None]


def offline_environment(path):
    """An environment as ansible-test would have made it, with the system's packages."""
    shutil.rmtree(path, ignore_errors=True)
    subprocess.run([PYTHON, "-m", "venv", "--without-pip", "--system-site-packages", path],
                   check=True)
    # What ansible-test records of PyYAML: whether it has libyaml's loader.
    libyaml = importlib.util.find_spec("yaml") is not None and hasattr(
        importlib.import_module("yaml"), "CLoader")
    for name, text in (("marker.txt", ""), ("meta.install.json", "[]"),
                       ("meta.yaml.json", "true" if libyaml else "false")):
        with open(os.path.join(path, name), "w") as f:
            f.write(text + "\n")


def main(source, tests):
    if not os.path.exists(ANSIBLE_TEST):
        print("SKIPPED: ansible-test is not installed (Debian package ansible-core)")
        return 0
    skip = []
    for test, needs in sorted(TOOLS.items()):
        if missing(test) and (not tests or test in tests):
            print("SKIPPED: sanity test %s needs %s, which is not installed"
                  % (test, ", ".join(missing(test))))
            skip += ["--skip-test", test]
    top = tempfile.mkdtemp(prefix="fchba-sanity-")
    try:
        # ansible-test wants the collection in a tree of its own name.
        tree = os.path.join(top, "ansible_collections", "fchba", "update")
        shutil.copytree(os.path.join(source, "ansible"), tree,
                        ignore=shutil.ignore_patterns("__pycache__", "tests/output"))
        env = dict(os.environ, HOME=os.path.join(top, "home"), PYTHONDONTWRITEBYTECODE="1")
        cmd = [ANSIBLE_TEST, "sanity", "--color", "no", "--python",
               "%d.%d" % sys.version_info[:2]] + [a for t in tests for a in ("--test", t)] + skip
        for _ in range(MAX_ROUNDS):
            r = subprocess.run(cmd, cwd=tree, env=env, capture_output=True, text=True)
            out = r.stdout + r.stderr
            wanted = NO_PIP.search(out)
            if not wanted:
                print(out)
                return r.returncode
            offline_environment(wanted.group(1))
        print(out)
        print("ansible-test asked for more than %d environments" % MAX_ROUNDS)
        return 1
    finally:
        shutil.rmtree(top, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), sys.argv[2:]))
