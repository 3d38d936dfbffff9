# -*- coding: utf-8 -*-
"""Files the controller writes for the collection, each replaced whole."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os
import tempfile


def replace(path, data, mode):
    """Writes data (bytes) as path under a temporary name in its folder, then renames it, so a
    reader sees the old file or the new one, never half of one; raises OSError."""
    fd, partial = tempfile.mkstemp(prefix=".fchba-", dir=os.path.dirname(path) or ".")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(partial, mode)
        os.rename(partial, path)
    except BaseException:
        os.remove(partial)
        raise
