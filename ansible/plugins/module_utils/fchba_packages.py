# -*- coding: utf-8 -*-
# Written by the build (fchba-package-list), from the package signature of each
# program; a test holds this copy against the build's. Do not edit: after a change
# of a signature, copy the build's fchba_packages.py here.
"""What each program's update package carries beside reference.xml."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

PACKAGES = (
    {
        "vendor": "emulex",
        "program": "fchba-update",
        "tool": "elxflashStandalone*.zip",
        "image": "",
        "kit_folder": "elxflashStandalone*",
        "kit_script": "/lx/elxflash.sh",
    },
    {
        "vendor": "qlogic",
        "program": "fchba-update-qlogic",
        "tool": "qlafwupdate",
        "image": "",
        "kit_folder": "",
        "kit_script": "",
    },
    {
        "vendor": "brocade",
        "program": "fchba-update-brocade",
        "tool": "bcu_bootupdate",
        "image": "bfa_boot_fw",
        "kit_folder": "",
        "kit_script": "",
    },
)
