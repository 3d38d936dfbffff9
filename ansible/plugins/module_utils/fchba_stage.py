# -*- coding: utf-8 -*-
"""The staged package folder on a host: what it holds, and replacing it from one archive."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import hashlib
import os
import shutil
import stat
import tarfile
import tempfile

from ansible_collections.fchba.update.plugins.module_utils.fchba_packages import PACKAGES
from ansible_collections.fchba.update.plugins.module_utils import fchba_trust

SUMS = "SHA256SUMS"
# Every program of a package, by vendor; a package holds exactly one of them.
PROGRAMS = tuple(package["program"] for package in PACKAGES)
_CHUNK = 1 << 20


class Refused(Exception):
    """The package, or its archive, is not what its SHA256SUMS says."""


def sha256_bytes(data):
    return hashlib.sha256(data).hexdigest()


def sha256_file(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(_CHUNK), b""):
            digest.update(chunk)
    return digest.hexdigest()


def parse_sums(data):
    """Returns {name: hexdigest} of a SHA256SUMS file as sha256sum writes it."""
    sums = {}
    for number, line in enumerate(data.decode("utf-8", "replace").splitlines(), 1):
        digest, mark, name = line[:64], line[64:66], line[66:]
        if (len(digest) != 64 or mark not in ("  ", " *") or not name or
                any(c not in "0123456789abcdef" for c in digest)):
            raise Refused("%s line %d is not a checksum line" % (SUMS, number))
        if not _safe_name(name) or name == SUMS or name in sums:
            raise Refused("%s line %d names %r, which a package cannot hold" % (SUMS, number, name))
        sums[name] = digest
    return sums


def _safe_name(name):
    parts = name.split("/")
    return not name.startswith("/") and all(p not in ("", ".", "..") for p in parts)


def _files(folder):
    """Every file below folder by relative name; anything but folders and plain files is refused."""
    found = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            mode = os.lstat(path).st_mode
            rel = os.path.relpath(path, folder)
            if stat.S_ISREG(mode):
                found.append(rel)
            elif not stat.S_ISDIR(mode):
                raise Refused("%s is not a plain file" % rel)
    return found


def verify_folder(folder, sums, exact=True):
    """Raises Refused unless folder holds the files SHA256SUMS lists, unchanged, and, when
    exact, nothing else. A staged package holds more once it ran: the kit unpacked by the
    program, the files its tool writes beside itself."""
    files = set(_files(folder)) - set([SUMS])
    extra = sorted(files - set(sums))
    if extra and exact:
        raise Refused("%s is not listed in %s" % (extra[0], SUMS))
    missing = sorted(set(sums) - files)
    if missing:
        raise Refused("%s is listed in %s but missing" % (missing[0], SUMS))
    for name in sorted(sums):
        if sha256_file(os.path.join(folder, name)) != sums[name]:
            raise Refused("checksum of %s does not match %s" % (name, SUMS))


def staged_digest(package):
    """The SHA-256 of the staged package's SHA256SUMS when the folder holds what it lists,
    unchanged, else None (nothing staged, or a staged copy that is not whole any more)."""
    try:
        with open(os.path.join(package, SUMS), "rb") as f:
            data = f.read()
        verify_folder(package, parse_sums(data), exact=False)
    except (IOError, OSError, Refused):
        return None
    return sha256_bytes(data)


def find_program(package):
    present = [name for name in PROGRAMS if os.path.isfile(os.path.join(package, name))]
    if len(present) != 1:
        return None
    return os.path.join(package, present[0])


def _extract(archive, folder):
    """Writes the archive's plain files below folder, none of them executable yet; returns
    {name: mode} as the archive gives them."""
    modes = {}
    with tarfile.open(archive, "r:") as tar:
        for member in tar:
            name = member.name
            while name.startswith("./"):
                name = name[2:]
            if member.isdir() or name in ("", "."):
                continue
            if not member.isfile() or not _safe_name(name) or name in modes:
                raise Refused("the archive holds %r, which is not a plain file of a package"
                              % member.name)
            path = os.path.join(folder, name)
            parent = os.path.dirname(path)
            if not os.path.isdir(parent):
                os.makedirs(parent, 0o700)
            source = tar.extractfile(member)
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
            with os.fdopen(fd, "wb") as out:
                shutil.copyfileobj(source, out, _CHUNK)
            modes[name] = member.mode
    return modes


def stage(archive, archive_sha256, package):
    """Replaces the package folder with the archive's contents, after judging every folder down
    to its parent (made 0700 where missing; fchba_trust.Untrusted when one cannot be trusted),
    checking the archive against the digest the controller computed and every file against
    SHA256SUMS. Nothing is made executable before both checks pass; on a refusal nothing of
    the archive stays, and the folder of that name is removed, as it is not the package
    either."""
    parent = os.path.dirname(package.rstrip("/"))
    # Nothing is removed, unpacked or renamed below a path that another user could redirect.
    os.close(fchba_trust.open_folder(parent, "package root %s" % parent, create=True))
    if sha256_file(archive) != archive_sha256:
        remove(package)
        raise Refused("the package archive arrived damaged: its checksum does not match")
    work = tempfile.mkdtemp(prefix=".staging-", dir=parent)
    try:
        try:
            modes = _extract(archive, work)
            with open(os.path.join(work, SUMS), "rb") as f:
                sums = parse_sums(f.read())
        except (tarfile.TarError, IOError, OSError) as e:
            raise Refused("the package archive cannot be read: %s" % e)
        verify_folder(work, sums)
        for name, mode in modes.items():
            os.chmod(os.path.join(work, name), mode & 0o755)
        for top, dirs, dummy in os.walk(work):
            for name in dirs:
                os.chmod(os.path.join(top, name), 0o755)
        os.chmod(work, 0o700)
        old = None
        if os.path.lexists(package):
            old = tempfile.mkdtemp(prefix=".replaced-", dir=parent)
            os.rename(package, os.path.join(old, "package"))
        os.rename(work, package)
        work = None
        if old:
            shutil.rmtree(old, ignore_errors=True)
    except Refused:
        remove(package)
        raise
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)


def remove(package):
    if os.path.isdir(package) and not os.path.islink(package):
        shutil.rmtree(package, ignore_errors=True)
    elif os.path.lexists(package):
        os.remove(package)


class CheckCopy(object):
    """A private folder beside package for a check's copy of the package: the check reports
    from the copy and remove() takes it away again, with the package root when the copy made
    it, so the host keeps what it had."""

    def __init__(self, package):
        root = os.path.dirname(package.rstrip("/"))
        self.made = None
        top = root
        while not os.path.lexists(top):
            self.made, top = top, os.path.dirname(top)
        # Judged before anything is made in it, as stage() judges it (fchba_trust.Untrusted).
        os.close(fchba_trust.open_folder(root, "package root %s" % root, create=True))
        self.scratch = tempfile.mkdtemp(prefix=".check-", dir=root)
        self.folder = os.path.join(self.scratch, os.path.basename(package.rstrip("/")))

    def remove(self):
        shutil.rmtree(self.made or self.scratch, ignore_errors=True)
