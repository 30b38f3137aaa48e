#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a screen reader hears from the accessibility bus, one event a line.

Each line is tab-separated: the event type, its first detail, the source's role, name and
description, the event's text (for a name change, the new name), whether the source was on screen
when heard ("1": it and every object above it up to the app showing), and the seconds since the
listener started. "ready" comes first, once the listener is registered. It runs until its input
ends.

Asked "sync N" on its input, it answers "synced N" once it has printed every event the app sent
before answering a call of the listener's: the app sends its events in order on one connection,
so they all come before that answer.
Asked "focus N", it answers "focus N", the role and name of the object that last took the focus,
and whether it still has it and is on screen ("1" or "0" each).
"""
import sys
import time

import pyatspi
from gi.repository import GLib

start = time.monotonic()
focused = None  # the source of the last focus gained


def say(*fields):
    print("\t".join(str(f).replace("\t", " ").replace("\n", " ") for f in fields), flush=True)


def described(source):
    try:
        return source.getRoleName(), source.name or "", source.description or ""
    except Exception:  # the source went away meanwhile
        return "", "", ""


def has(accessible, state):
    try:
        return accessible.getState().contains(state)
    except Exception:
        return False


def on_screen(accessible):
    """Whether it and everything above it up to the app is showing."""
    while accessible is not None:
        try:
            if accessible.getRole() == pyatspi.ROLE_APPLICATION:
                return True
        except Exception:
            return False
        if not has(accessible, pyatspi.STATE_SHOWING):
            return False
        try:
            accessible = accessible.parent
        except Exception:
            return False
    return False


def heard(event):
    global focused
    gained = event.detail1 == 1 and event.type in ("object:state-changed:showing", "object:state-changed:focused")
    if gained and event.type.endswith("focused"):
        focused = event.source
    text = event.any_data if isinstance(event.any_data, str) else ""
    shown = int(on_screen(event.source)) if gained else ""
    say(event.type, event.detail1, *described(event.source), text, shown, f"{time.monotonic() - start:.3f}")


def the_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and "quillmoor" in (app.name or "").lower():
            return app
    return None


def answer(command):
    verb, _, token = command.partition(" ")
    if verb == "sync":
        app = the_app()
        if app is not None:
            try:
                app.getAttributes()  # answered by the app itself, after every event it sent before
            except Exception:
                pass
        # Idle comes after the bus's messages already here have been handled.
        GLib.idle_add(lambda: say("synced", token) and False, priority=GLib.PRIORITY_DEFAULT_IDLE)
    elif verb == "focus":
        role, name, _ = described(focused) if focused is not None else ("", "", "")
        still = int(focused is not None and has(focused, pyatspi.STATE_FOCUSED))
        say("focus", token, role, name, still, int(focused is not None and on_screen(focused)))


def read(channel, condition):
    line = channel.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    answer(line.strip())
    return True


pyatspi.Registry.registerEventListener(
    heard,
    "object:state-changed:showing",
    "object:state-changed:focused",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:property-change:accessible-value",
    "object:value-changed",
    "object:announcement",
)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, read)
say("ready")
try:
    pyatspi.Registry.start()
except KeyboardInterrupt:
    sys.exit(0)
