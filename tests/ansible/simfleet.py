"""A fleet of simulated servers on this machine, for the Ansible tests and the benchmark.

Every server is a network namespace of its own, linked by a veth pair into a bridge that
lives in another namespace of the fleet, running sshd in a mount namespace of its own: tmpfs
over /var, /tmp, /root and /run, an overlay over /etc with its own sshd config, host key and
hostname, and the simulated flash kit's settings in the package folder the role uses. The
controller runs in a namespace of its own on the same bridge, so the machine's own network
is never touched and only the fleet's own addresses are ever contacted.

Run the whole thing inside enter_private_namespaces(): the fleet's processes then live in a
PID namespace that the kernel empties when the caller ends, and its namespace names in a
private /run/netns, so nothing outlives a run, also when it fails.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

SKIP = 77
NET = "10.213"  # the fleet's own /16, used inside its namespaces only
PACKAGE_ROOT = "/var/lib/fchba-update"
SIM = "/etc/elxflash-sim"
# What a vendor's package holds beside reference.xml, and the simulated tool of the build.
VENDOR_TOOLS = {"qlogic": "qlafwupdate", "brocade": "bcu_bootupdate"}
SSHD = "/usr/sbin/sshd"


class Unavailable(Exception):
    """The machine cannot make the fleet (no root, no namespaces, no sshd)."""


def enter_private_namespaces(argv):
    """Re-executes argv in new PID and mount namespaces unless already there."""
    if os.environ.get("FCHBA_FLEET_NS") == "1":
        return
    if os.geteuid() != 0:
        raise Unavailable("needs root to make network namespaces")
    for tool in ("ip", "unshare", "ssh", "ssh-keygen", SSHD, "ansible-playbook"):
        if not shutil.which(tool):
            raise Unavailable("%s is not installed" % tool)
    env = dict(os.environ, FCHBA_FLEET_NS="1")
    # --kill-child: when this process ends, so does every process of the fleet.
    cmd = ["unshare", "--pid", "--mount", "--fork", "--kill-child", "--mount-proc",
           "--propagation", "private", "--"] + argv
    probe = subprocess.run(["unshare", "--pid", "--mount", "--fork", "--mount-proc", "true"],
                           capture_output=True)
    if probe.returncode != 0:
        raise Unavailable("cannot make PID and mount namespaces: %s" %
                          probe.stderr.decode(errors="replace").strip())
    os.execvpe(cmd[0], cmd, env)


def run(cmd, **kw):
    kw.setdefault("check", True)
    kw.setdefault("capture_output", True)
    return subprocess.run(cmd, text=True, **kw)


class Host(object):
    def __init__(self, fleet, index, kit):
        """kit: the elxflash-sim files of an Emulex server, or {"vendor": "qlogic"} or
        {"vendor": "brocade"} for a server with the adapters of that vendor's demo package."""
        self.fleet = fleet
        self.vendor = kit.get("vendor", "emulex")
        self.index = index
        self.name = "h%d" % index
        self.address = "%s.%d.%d" % (NET, 1 + index // 250, index % 250)
        self.netns = "%s-%s" % (fleet.prefix, self.name)
        self.dir = os.path.join(fleet.dir, "hosts", self.name)
        self.kit = kit
        self.sshd = None

    def path(self, path):
        """The host's own view of an absolute path, from outside its mount namespace."""
        return "/proc/%d/root%s" % (self.sshd.pid, path)

    def sim_dir(self):
        return self.path(SIM)

    def package_dir(self):
        return self.path("%s/%s" % (PACKAGE_ROOT, self.fleet.packages[self.vendor]))

    def kit_calls(self):
        """Every run of the vendor tool on this server, one line of arguments each."""
        calls = {"emulex": os.path.join(self.sim_dir(), "calls"),
                 "qlogic": os.path.join(self.package_dir(), "qlafwupdate.calls"),
                 "brocade": os.path.join(self.package_dir(), "bcu_bootupdate.calls")}
        try:
            with open(calls[self.vendor]) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def boot_id(self):
        with open(self.path("/run/fleet-boot-id")) as f:
            return f.read().strip()

    def component_log(self):
        try:
            with open(self.path("/var/zrk/Component.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""


# The host's start: its private file systems, then sshd in the foreground.
HOST_START = r"""
set -eu
d=$1 name=$2
mount -t tmpfs -o mode=0755 fleet-run /run
mkdir -m 0755 /run/sshd /run/etc-upper /run/etc-work /run/usr-upper /run/usr-work
cat /proc/sys/kernel/random/uuid >/run/fleet-boot-id
# The server's own boot id, which its simulated reboot changes: the machine's stays as it is.
mount --bind /run/fleet-boot-id /proc/sys/kernel/random/boot_id
cp -a "$d/etc/." /run/etc-upper/
mount -t overlay overlay -o lowerdir=/etc,upperdir=/run/etc-upper,workdir=/run/etc-work /etc
if [ -d "$d/usr" ]; then
  cp -a "$d/usr/." /run/usr-upper/
  mount -t overlay overlay -o lowerdir=/usr,upperdir=/run/usr-upper,workdir=/run/usr-work /usr
fi
if [ -d "$d/pci" ]; then
  mount -t tmpfs -o mode=0755 fleet-pci /sys/bus/pci/devices
  cp -a "$d/pci/." /sys/bus/pci/devices/
fi
mount -t tmpfs -o mode=0755 fleet-var /var
mkdir -m 0755 /var/zrk /var/lib
mkdir -m 1777 /var/tmp
mount -t tmpfs -o mode=0700 fleet-root /root
mkdir -m 0700 /root/.ssh
cp "$d/authorized_keys" /root/.ssh/authorized_keys
chmod 0600 /root/.ssh/authorized_keys
# These servers share the machine's kernel: nothing run on them may stop the machine.
mount --bind "$d/refuse" /bin/systemctl
# Last: the fleet's own files may live under the machine's /tmp.
mount -t tmpfs -o mode=1777 fleet-tmp /tmp
hostname "$name"
exec /usr/sbin/sshd -D -e -f /etc/ssh/sshd_config
"""

SSHD_CONFIG = """\
ListenAddress {address}:22
HostKey /etc/ssh/fleet_host_key
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AuthorizedKeysFile .ssh/authorized_keys
PidFile /run/sshd.pid
MaxStartups 200:30:400
MaxSessions 100
PrintMotd no
LogLevel ERROR
Subsystem sftp /usr/lib/openssh/sftp-server
"""

# A reboot of a simulated server: a new boot id, and the kit now reports what was flashed.
SIM_REBOOT = r"""#!/bin/sh
sim=%(sim)s
cat /proc/sys/kernel/random/uuid >/run/fleet-boot-id
[ -f "$sim/query-after-flash" ] && grep -q '^/update\|^/f' "$sim/calls" &&
  cp "$sim/query-after-flash" "$sim/query"
exit 0
"""


class Fleet(object):
    """Simulated servers, each with a kit behaviour: a dict of elxflash-sim files."""

    def __init__(self, kits, packages, workdir=None, hba_library=None):
        """packages: the package folder's name by vendor, or one name for Emulex servers."""
        self.prefix = "fleet%s" % uuid.uuid4().hex[:8]
        self.own_dir = workdir is None
        self.dir = workdir or tempfile.mkdtemp(prefix="fchba-fleet-")
        self.packages = packages if isinstance(packages, dict) else {"emulex": packages}
        # The build's simulated HBA API library, for QLogic and Brocade servers.
        self.hba_library = hba_library
        self.bridge = self.prefix + "-br"
        self.controller_ns = self.prefix + "-ctl"
        self.hosts = [Host(self, i + 1, kit) for i, kit in enumerate(kits)]
        self.key = os.path.join(self.dir, "id_ed25519")
        self.known_hosts = os.path.join(self.dir, "known_hosts")
        self.home = os.path.join(self.dir, "home")

    # -- set-up --------------------------------------------------------------------------

    def start(self, timeout=60):
        if not os.path.isdir("/run/netns"):
            os.makedirs("/run/netns")
        # Namespace names are private to this mount namespace.
        run(["mount", "-t", "tmpfs", "fleet-netns", "/run/netns"])
        os.makedirs(self.home)
        run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", self.key])
        self._netns(self.bridge)
        self._ip(self.bridge, "link", "add", "br0", "type", "bridge")
        self._ip(self.bridge, "link", "set", "br0", "up")
        self._node(self.controller_ns, "ctl", "%s.0.1" % NET)
        known = []
        for host in self.hosts:
            self._node(host.netns, host.name, host.address)
            known.append("%s %s" % (host.address, self._prepare(host)))
        with open(self.known_hosts, "w") as f:
            f.write("\n".join(known) + "\n")
        for host in self.hosts:
            self._start_sshd(host)
        self._wait_listening(timeout)

    def _ip(self, ns, *args):
        run(["ip", "-n", ns] + list(args))

    def _netns(self, ns):
        run(["ip", "netns", "add", ns])
        self._ip(ns, "link", "set", "lo", "up")
        # No IPv6 chatter between the fleet's nodes.
        run(["ip", "netns", "exec", ns, "sysctl", "-qw", "net.ipv6.conf.all.disable_ipv6=1"])

    def _node(self, ns, port, address):
        self._netns(ns)
        self._ip(ns, "link", "add", "eth0", "type", "veth", "peer", "name", port,
                 "netns", self.bridge)
        self._ip(self.bridge, "link", "set", port, "master", "br0", "up")
        self._ip(ns, "addr", "add", address + "/16", "dev", "eth0")
        self._ip(ns, "link", "set", "eth0", "up")

    def _prepare(self, host):
        etc = os.path.join(host.dir, "etc")
        os.makedirs(os.path.join(etc, "ssh"))
        os.makedirs(os.path.join(host.dir, "sim"))
        key = os.path.join(etc, "ssh", "fleet_host_key")
        run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key])
        with open(os.path.join(etc, "ssh", "sshd_config"), "w") as f:
            f.write(SSHD_CONFIG.format(address=host.address))
        with open(os.path.join(etc, "hostname"), "w") as f:
            f.write(host.name + "\n")
        shutil.copy(self.key + ".pub", os.path.join(host.dir, "authorized_keys"))
        refuse = os.path.join(host.dir, "refuse")
        with open(refuse, "w") as f:
            f.write("#!/bin/sh\necho 'simulated server: refused' >&2\nexit 1\n")
        os.chmod(refuse, 0o755)
        sim = os.path.join(etc, os.path.basename(SIM))
        os.makedirs(sim)
        files = dict(host.kit)
        files.pop("vendor", None)
        files.setdefault("reboot", SIM_REBOOT % {"sim": SIM})
        for name, content in files.items():
            with open(os.path.join(sim, name), "w") as f:
                f.write(content)
        os.chmod(os.path.join(sim, "reboot"), 0o755)
        if host.vendor != "emulex":
            self._machine(host)
        with open(key + ".pub") as f:
            return " ".join(f.read().split()[:2])

    def _machine(self, host):
        """The simulated machine of the vendor's demo package, split by where it is mounted."""
        system = os.path.join(SOURCE, "examples", "%s-package" % host.vendor, "system")
        pci = os.path.join("sys", "bus", "pci", "devices")
        shutil.copytree(os.path.join(system, "etc"), os.path.join(host.dir, "etc"),
                        dirs_exist_ok=True)
        shutil.copytree(os.path.join(system, "usr"), os.path.join(host.dir, "usr"))
        shutil.copytree(os.path.join(system, pci), os.path.join(host.dir, "pci"))
        with open(os.path.join(system, "etc", "hba.conf")) as f:
            libraries = [line.split()[1] for line in f
                         if not line.startswith("#") and len(line.split()) >= 2]
        for library in libraries:
            if not library.startswith("/usr/"):
                raise Unavailable("the simulated library %s is not under /usr" % library)
            shutil.copy(self.hba_library, os.path.join(host.dir, library[1:]))

    def _start_sshd(self, host):
        log = open(os.path.join(host.dir, "sshd.log"), "w")
        host.sshd = subprocess.Popen(
            ["ip", "netns", "exec", host.netns, "unshare", "--mount", "--uts",
             "--propagation", "private", "--", "sh", "-c", HOST_START, "sh", host.dir,
             host.name],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        log.close()

    def _wait_listening(self, timeout):
        deadline = time.monotonic() + timeout
        pending = list(self.hosts)
        while pending:
            for host in list(pending):
                if host.sshd.poll() is not None:
                    with open(os.path.join(host.dir, "sshd.log")) as f:
                        raise Unavailable("sshd of %s ended: %s" % (host.name, f.read()))
                try:
                    with open("/proc/%d/net/tcp" % host.sshd.pid) as f:
                        lines = f.read().splitlines()[1:]
                except OSError:
                    continue
                if any(l.split()[1].endswith(":0016") and l.split()[3] == "0A" for l in lines):
                    pending.remove(host)
            if pending and time.monotonic() > deadline:
                raise Unavailable("sshd did not start on %s" % pending[0].name)
            time.sleep(0.05)

    # -- use -----------------------------------------------------------------------------

    def write_inventory(self, path, packages, hosts=None):
        """One group per vendor, each with its package (packages: vendor -> controller
        folder), all in the group fleet."""
        hosts = hosts or self.hosts
        vendors = [v for v in ("emulex", "qlogic", "brocade") if any(h.vendor == v for h in hosts)]
        with open(path, "w") as f:
            # All hosts in their order first, so that batches take them so.
            f.write("[fleet]\n")
            for host in hosts:
                f.write("%s ansible_host=%s\n" % (host.name, host.address))
            for vendor in vendors:
                f.write("\n[%s]\n" % vendor)
                for host in hosts:
                    if host.vendor == vendor:
                        f.write(host.name + "\n")
                f.write("\n[%s:vars]\nfchba_package_src=%s\n" % (vendor, packages[vendor]))
            f.write("\n[fleet:vars]\nansible_user=root\n"
                    "ansible_python_interpreter=/usr/bin/python3\n")

    def environment(self, forks=None):
        """What an administrator's controller would have set up: key, known hosts, config."""
        ssh_args = ("-F /dev/null -o ControlMaster=auto -o ControlPersist=60s "
                    "-o UserKnownHostsFile=%s -o GlobalKnownHostsFile=/dev/null "
                    "-o StrictHostKeyChecking=yes -o ConnectTimeout=10 -o BatchMode=yes"
                    % self.known_hosts)
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": self.home,
            "LANG": "C.UTF-8",
            "ANSIBLE_PRIVATE_KEY_FILE": self.key,
            "ANSIBLE_SSH_ARGS": ssh_args,
            "ANSIBLE_PIPELINING": "True",
            "ANSIBLE_NOCOLOR": "1",
            "PYTHONDONTWRITEBYTECODE": "1",  # nothing written into the source tree
            "ANSIBLE_FORCE_COLOR": "0",
            "ANSIBLE_TIMEOUT": "20",
            "ANSIBLE_RETRY_FILES_ENABLED": "False",
            # The tests' own callback, which prints every result as JSON when asked for.
            "ANSIBLE_CALLBACK_PLUGINS": os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                     "callback_plugins"),
        }
        if forks:
            env["ANSIBLE_FORKS"] = str(forks)
        return env

    def controller(self, cmd, cwd, env=None, timeout=600, **kw):
        """Runs cmd (an argv list) on the controller."""
        return subprocess.run(["ip", "netns", "exec", self.controller_ns] + cmd, cwd=cwd,
                              env=env or self.environment(), text=True, capture_output=True,
                              timeout=timeout, **kw)

    # -- tear-down -----------------------------------------------------------------------

    def stop_connections(self):
        """Ends every controller process: ssh keeps shared connections open after a play."""
        pids = subprocess.run(["ip", "netns", "pids", self.controller_ns], capture_output=True,
                              text=True).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (OSError, ValueError):
                pass

    def stop(self):
        self.stop_connections()
        for host in self.hosts:
            if host.sshd and host.sshd.poll() is None:
                host.sshd.send_signal(signal.SIGTERM)
        for host in self.hosts:
            if host.sshd:
                try:
                    host.sshd.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    host.sshd.kill()
                    host.sshd.wait()
        for ns in [h.netns for h in self.hosts] + [self.controller_ns, self.bridge]:
            subprocess.run(["ip", "netns", "delete", ns], capture_output=True)
        subprocess.run(["umount", "-l", "/run/netns"], capture_output=True)
        if self.own_dir:
            shutil.rmtree(self.dir, ignore_errors=True)


def build_package(build, out, vendor="emulex"):
    """The update package of a vendor for the fleet: the reference file of its demo package
    with the simulated kit or tool. The behaviour of an Emulex kit lives on each server
    instead; a QLogic or Brocade package carries its demo package's tool settings."""
    src = tempfile.mkdtemp(prefix="package-source-", dir=os.path.dirname(out))
    args = ["--program", os.path.join(build, "fchba-update")]
    if vendor == "emulex":
        shutil.copy(os.path.join(SOURCE, "examples", "demo-package", "reference.xml"), src)
        args += ["--kit", os.path.join(build, "tests", "fakes", "emulex-kit",
                                       "elxflashStandalone-sim.zip")]
    else:
        demo = os.path.join(SOURCE, "examples", "%s-package" % vendor)
        for name in os.listdir(demo):
            if os.path.isfile(os.path.join(demo, name)) and name != "README.md":
                shutil.copy(os.path.join(demo, name), src)
        tool = VENDOR_TOOLS[vendor]
        shutil.copy(os.path.join(build, "tests", "fakes", tool, tool), src)
        args = ["--program", os.path.join(build, "fchba-update-" + vendor)]
    run([os.path.join(SOURCE, "scripts", "make-package")] + args + [src, out])
    shutil.rmtree(src)


def install_collection(fleet):
    """Installs the collection on the controller, as its README says: from its own folder."""
    r = fleet.controller(["ansible-galaxy", "collection", "install", "."],
                         cwd=os.path.join(SOURCE, "ansible"))
    if r.returncode != 0:
        raise RuntimeError("collection does not install: " + r.stderr)


def skip(reason):
    print("SKIPPED: %s" % reason)
    sys.exit(SKIP)
