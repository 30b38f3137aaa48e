// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A desktop of the test's own for a program it starts, so that what the host has installed never
// reaches the test: the launcher's system data folder "<root>/share" (its "applications" and
// "icons" for the test to fill), an empty dpkg database and an empty system Flatpak installation.
// The user's data folder stays the program's XDG_DATA_HOME (the test's home); the running desktop
// is none, so no OnlyShowIn list depends on the host's session.

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace quillmoor::test {

// Points `env` at the desktop under `root`, made here; returns its share folder.
inline QString useFixtureDesktop(QProcessEnvironment& env, const QString& root) {
    const QString share = root + "/share";
    QDir().mkpath(share + "/applications");
    QDir().mkpath(share + "/icons/hicolor");
    QDir().mkpath(root + "/dpkg/info");
    QFile status(root + "/dpkg/status");
    if (!status.open(QIODevice::WriteOnly)) qFatal("cannot write the fixture dpkg database");
    status.close();
    QDir().mkpath(root + "/system/flatpak/app");
    env.insert("XDG_DATA_DIRS", share);
    env.insert("DPKG_ADMINDIR", root + "/dpkg");
    env.insert("FLATPAK_SYSTEM_DIR", root + "/system/flatpak");
    env.remove("FLATPAK_USER_DIR");
    env.remove("XDG_CURRENT_DESKTOP");
    return share;
}

}  // namespace quillmoor::test
