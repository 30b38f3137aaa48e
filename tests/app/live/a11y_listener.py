#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a screen reader hears from the accessibility bus, one event a line.

Each line is tab-separated: the event type, its first detail, the source's role and name, and the
event's text (for a name change, the new name). "ready" comes first, once the listener is
registered. It runs until it is ended.
"""
import sys

import pyatspi


def text(value):
    return value if isinstance(value, str) else ""


def heard(event):
    try:
        role = event.source.getRoleName()
        name = event.source.name
    except Exception:  # the source went away meanwhile
        role, name = "", ""
    fields = [event.type, str(event.detail1), role, name, text(event.any_data)]
    print("\t".join(f.replace("\t", " ").replace("\n", " ") for f in fields), flush=True)


pyatspi.Registry.registerEventListener(
    heard,
    "object:state-changed:showing",
    "object:property-change:accessible-name",
    "object:announcement",
)
print("ready", flush=True)
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
