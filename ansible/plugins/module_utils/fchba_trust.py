# -*- coding: utf-8 -*-
"""Whether root may trust a folder or a file by its path, by the rules the program applies.

Every folder from / down is judged: it must be owned by root or the running user, and no group
or other may write it unless it is sticky, where only an entry's owner can rename or remove the
entry, and the entry taken from it is judged as root's in turn. A link on the way is followed
only when root or the running user made it, and what it names is judged the same way. The path
is walked one name at a time through descriptors, so that what was judged is what is opened:
whoever works through the opened folder (os.fchdir, dir_fd) cannot be sent elsewhere by a swap
of the path after the check.
"""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import errno
import os
import stat

# The reasons, in the program's own words.
MISSING = "missing"
LINK_OF_ANOTHER_USER = "a symbolic link of another user"
NOT_FOLDER = "not a folder"
NOT_REGULAR_FILE = "not a regular file"
OWNED_BY_ANOTHER_USER = "owned by another user"
WRITABLE_BY_OTHERS = "writable by group or others"
CANNOT_EXAMINE = "cannot be examined: "
# As many links as the kernel follows in one path.
_MAX_LINKS = 40
_FOLDER_FLAGS = os.O_PATH | os.O_DIRECTORY | os.O_NOFOLLOW | os.O_CLOEXEC


class Untrusted(Exception):
    """subject (what the caller wanted, such as "package folder /x") cannot be used, because
    path, the folder, link or file at fault on its way, is what reason says."""

    def __init__(self, subject, path, reason):
        super(Untrusted, self).__init__(subject, path, reason)
        self.subject = subject
        self.path = path
        self.reason = reason

    def __str__(self):
        verb = "" if self.reason.startswith(CANNOT_EXAMINE) else "is "
        return "%s cannot be used: %s %s%s" % (self.subject, self.path, verb, self.reason)


def _cannot_examine(error):
    if error.errno == errno.ENOENT:
        return MISSING
    return CANNOT_EXAMINE + os.strerror(error.errno)


def _owned_by_trusted(st):
    return st.st_uid in (0, os.geteuid())


def writers_problem(st):
    """None when st may be trusted: owned by root or the running user, and writable by neither
    group nor others, or a sticky folder."""
    if not _owned_by_trusted(st):
        return OWNED_BY_ANOTHER_USER
    sticky_folder = stat.S_ISDIR(st.st_mode) and st.st_mode & stat.S_ISVTX
    if st.st_mode & (stat.S_IWGRP | stat.S_IWOTH) and not sticky_folder:
        return WRITABLE_BY_OTHERS
    return None


def _names(path):
    return [name for name in path.split("/") if name]


class _Walk(object):
    """One walk down a path, holding the folder reached so far."""

    def __init__(self, subject, create):
        self.subject = subject
        self.create = create
        self.folder = None
        self.shown = "/"

    def fail(self, path, reason):
        """Raises Untrusted: path is what reason says."""
        raise Untrusted(self.subject, path, reason)

    def _restart(self):
        self.close()
        self.shown = "/"
        try:
            self.folder = os.open("/", _FOLDER_FLAGS)
        except OSError as e:
            self.fail("/", _cannot_examine(e))
        self._judge_folder("/")

    def _judge_folder(self, shown):
        problem = writers_problem(os.fstat(self.folder))
        if problem:
            self.fail(shown, problem)

    def close(self):
        """Closes the folder reached, if any."""
        if self.folder is not None:
            os.close(self.folder)
            self.folder = None

    def _lookup(self, name, shown, mode):
        try:
            return os.stat(name, dir_fd=self.folder, follow_symlinks=False)
        except OSError as e:
            if e.errno != errno.ENOENT or not self.create:
                self.fail(shown, _cannot_examine(e))
        try:
            # An entry that another user made first is found below as theirs.
            os.mkdir(name, mode, dir_fd=self.folder)
        except OSError as e:
            if e.errno != errno.EEXIST:
                self.fail(shown, _cannot_examine(e))
        try:
            return os.stat(name, dir_fd=self.folder, follow_symlinks=False)
        except OSError as e:
            return self.fail(shown, _cannot_examine(e))

    def _follow(self, name, shown, st, names):
        """Puts what the link names before the names still to walk."""
        if not _owned_by_trusted(st):
            self.fail(shown, LINK_OF_ANOTHER_USER)
        try:
            target = os.readlink(name, dir_fd=self.folder)
        except OSError as e:
            self.fail(shown, _cannot_examine(e))
        names[:0] = _names(target)
        if target.startswith("/"):
            self._restart()

    def down(self, path, want_folder):
        """Walks path; returns the last name, which is a judged file unless want_folder, and
        leaves self.folder at the folder that holds it (at the folder itself when want_folder,
        with "." as the name)."""
        names = _names(os.path.abspath(path))
        links = 0
        self._restart()
        while names:
            name = names.pop(0)
            if name == ".":
                continue
            shown = os.path.join(self.shown, name)
            # What is made on the way is open to read, as the system's folders are; the
            # folder asked for is private.
            st = self._lookup(name, shown, 0o755 if names else 0o700)
            if stat.S_ISLNK(st.st_mode):
                links += 1
                if links > _MAX_LINKS:
                    self.fail(shown, CANNOT_EXAMINE + os.strerror(errno.ELOOP))
                self._follow(name, shown, st, names)
                continue
            if not names and not want_folder:
                if not stat.S_ISREG(st.st_mode):
                    self.fail(shown, NOT_REGULAR_FILE)
                problem = writers_problem(st)
                if problem:
                    self.fail(shown, problem)
                return name
            if not stat.S_ISDIR(st.st_mode):
                self.fail(shown, NOT_FOLDER)
            try:
                folder = os.open(name, _FOLDER_FLAGS, dir_fd=self.folder)
            except OSError as e:
                self.fail(shown, _cannot_examine(e))
            self.close()
            self.folder = folder
            self.shown = shown
            self._judge_folder(shown)
        if not want_folder:
            self.fail(self.shown, NOT_REGULAR_FILE)
        return "."


def _walked(path, subject, create, want_folder):
    walk = _Walk(subject, create)
    try:
        name = walk.down(path, want_folder)
    except BaseException:
        walk.close()
        raise
    return walk.folder, name


def open_folder(path, subject, create=False):
    """The folder at path as an O_PATH descriptor, once every folder from / down to it and
    every link on the way was judged; raises Untrusted otherwise. With create, missing folders
    are made on the way (the last one 0700), and judged like the others."""
    return _walked(path, subject, create, True)[0]


def open_file(path, subject):
    """(descriptor of the judged folder that holds the file, the file's name in it) for the
    file at path, once that folder, every folder and link on the way there and the file itself
    were judged: a regular file of root or the running user that neither group nor others can
    write. Raises Untrusted otherwise."""
    return _walked(path, subject, False, False)
