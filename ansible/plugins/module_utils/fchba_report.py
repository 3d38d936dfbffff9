# -*- coding: utf-8 -*-
"""Reads the self-discovery report into facts."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from xml.etree import ElementTree

# The program writes a few kilobytes per adapter; anything this large is not its report.
MAX_REPORT_BYTES = 16 * 1024 * 1024


class ReportError(Exception):
    pass


def _value(element, name):
    child = element.find(name)
    if child is None:
        return ""
    return child.get("value", "")


def parse_report(path):
    """Returns the devices of the report: id, product and every image with its versions."""
    try:
        with open(path, "rb") as report:
            data = report.read(MAX_REPORT_BYTES + 1)
    except (IOError, OSError) as e:
        raise ReportError("self-discovery report was not written: %s" % e)
    if len(data) > MAX_REPORT_BYTES:
        raise ReportError("self-discovery report is larger than %d bytes" % MAX_REPORT_BYTES)
    try:
        root = ElementTree.fromstring(data)
    except ElementTree.ParseError as e:
        raise ReportError("self-discovery report is not well-formed XML: %s" % e)
    if root.tag != "qv_rom_discovery":
        raise ReportError("self-discovery report has the root element %r" % root.tag)
    devices = []
    for device in root.findall("devices/device"):
        images = []
        for item in device.findall("fw_item"):
            images.append({
                "type": _value(item, "type"),
                "available_version": _value(item, "version"),
                "active_version": _value(item, "active_version"),
                "action": _value(item, "action"),
                "duration": _value(item, "duration"),
            })
        devices.append({
            "device_id": _value(device, "device_id"),
            "product_id": _value(device, "product_id"),
            "images": images,
        })
    return devices


def upgrade_due(devices):
    return any(image["action"] == "upgrade" for device in devices for image in device["images"])
