#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what a screen reader hears from the accessibility bus, one event a line.

Each line is tab-separated: the event type, its first detail, the source's role, name and
description, the event's text (for a name change, the new name), whether the source was on screen
when asked ("1": it and every object above it up to the app showing; "gone": it no longer existed
when asked), the seconds since the listener started as the event came in, and "1" when a later
event of the same kind from the same source had already come in when the source was asked (what
was asked may then be that later event's state, as a reader asking late hears it), else "0".
Events are taken in as they come and their sources asked afterwards, in order, so a late answer
from the app never delays the time of the events behind it. "ready" comes first, once the listener is registered. It runs until its input
ends.

Asked "sync N" on its input, it answers "synced N" once it has printed every event the app sent
before answering a call of the listener's: the app sends its events in order on one connection,
so they all come before that answer.
Asked "focus N", it answers "focus N", the role and name of the object that last took the focus,
and whether it still has it and is on screen ("1" or "0" each).
"""
import collections
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

# The app answers each question about an event's source (its role, name, whether it shows) on its
# GUI thread; sanitized, on a machine busy many times over, that can take far longer than the
# library's 800 ms, and a question timed out would read as a source with no role and no name. The
# test bounds every wait itself.
Atspi.set_timeout(300_000, -1)

start = time.monotonic()
focused = None  # the source of the last focus gained


def say(*fields):
    print("\t".join(str(f).replace("\t", " ").replace("\n", " ") for f in fields), flush=True)


def described(source):
    """The source's role, name and description; None when it went away meanwhile."""
    try:
        return source.getRoleName(), source.name or "", source.description or ""
    except Exception:
        return None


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


class Event:
    """An event as it came in, before any question about its source."""

    def __init__(self, event):
        self.type, self.detail, self.source = event.type, event.detail1, event.source
        self.text = event.any_data if isinstance(event.any_data, str) else ""
        self.seconds = time.monotonic() - start
        self.told = None  # the line's fields from the source, once asked


pending = collections.deque()  # events (and "synced" answers) in the order they came, not yet printed
draining = False


def heard(event):
    """Takes the event in as it comes, asking the app nothing: a question waits on the app, and every
    event behind it would be timed late."""
    global focused
    if event.detail1 == 1 and event.type == "object:state-changed:focused":
        focused = event.source
    pending.append(Event(event))
    drain_soon()


def drain_soon():
    global draining
    if not draining:
        draining = True
        GLib.idle_add(drain_one, priority=GLib.PRIORITY_DEFAULT_IDLE)


def source_path(event):
    try:
        return event.source.path
    except Exception:
        return None


def drain_one():
    """Prints the oldest event: its source asked in one turn, printed in the next, once what the app
    sent while it answered has come in."""
    global draining
    if not pending:
        draining = False
        return False
    first = pending[0]
    if isinstance(first, str):  # a "synced" answer, after every event before it
        pending.popleft()
        say("synced", first)
        return True
    gained = first.detail == 1 and first.type in ("object:state-changed:showing", "object:state-changed:focused")
    if first.told is None:
        source = described(first.source)
        # A source gone before it could be asked is nothing a reader can say: "gone", not off screen.
        shown = "" if not gained else "gone" if source is None else int(on_screen(first.source))
        first.told = (*(source or ("", "", "")), shown)
        return True
    pending.popleft()
    # What was asked may be the state after a later event of the same kind from the same source.
    path = source_path(first)
    stale = any(not isinstance(later, str) and later.type == first.type and source_path(later) == path
                for later in pending)
    role, name, description, shown = first.told
    say(first.type, first.detail, role, name, description, first.text, shown, f"{first.seconds:.3f}", int(stale))
    return True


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
        # Idle comes after the bus's messages already here have been handled: the answer is printed
        # after every event they brought.
        def answer_synced():
            pending.append(token)
            drain_soon()
            return False

        GLib.idle_add(answer_synced, priority=GLib.PRIORITY_DEFAULT_IDLE)
    elif verb == "focus":
        role, name, _ = (described(focused) if focused is not None else None) or ("", "", "")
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
