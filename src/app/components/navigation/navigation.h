// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The door between the screens and the shell, handed to a screen as `navigation`: a screen asks
// for a section (`show`), reads Full Disk Access and whether its card is due, dismisses the card,
// hears the clock of its "… ago" texts (`minuteTicked`: a minute turned, or the last scan changed)
// and reads and clears the request to show one removed app's leftovers. The shell holds one and
// keeps it current; a screen never names the shell. Without a shell (tests) a screen has none.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <optional>

#include "app/components/navigation/leftover_focus_source.h"
#include "app/components/navigation/sections.h"

namespace quillmoor {

class Navigation : public LeftoverFocusSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell holds the screens' navigation")
    Q_PROPERTY(int access READ access NOTIFY accessChanged)
    Q_PROPERTY(bool accessCard READ accessCard NOTIFY accessChanged)

public:
    // The numbers of nav::Section and nav::Access, for QML.
    enum SectionId {
        Overview = int(nav::Section::overview),
        Cleanup = int(nav::Section::cleanup),
        Storage = int(nav::Section::storage),
        Apps = int(nav::Section::apps),
        LargeFiles = int(nav::Section::largeFiles),
        Duplicates = int(nav::Section::duplicates),
        Explore = int(nav::Section::explore)
    };
    Q_ENUM(SectionId)
    enum AccessState {
        AccessUnknown = int(nav::Access::unknown),
        AccessDenied = int(nav::Access::denied),
        AccessGranted = int(nav::Access::granted)
    };
    Q_ENUM(AccessState)

    using LeftoverFocusSource::LeftoverFocusSource;

    // What a screen asks of the shell.
    Q_INVOKABLE void show(int section) { emit sectionRequested(section); }
    Q_INVOKABLE void dismissAccessCard() { emit accessCardDismissed(); }

    int access() const { return int(access_); }
    bool accessCard() const { return accessCard_; }
    const std::optional<nav::LeftoverFocus>& leftoverFocus() const override { return leftoverFocus_; }
    void clearLeftoverFocus() override { setLeftoverFocus(std::nullopt); }

    // What the shell tells the screens.
    void setAccess(nav::Access access, bool card);
    void setLeftoverFocus(std::optional<nav::LeftoverFocus> focus);
    void tickMinute() { emit minuteTicked(); }

signals:
    void sectionRequested(int section);
    void accessCardDismissed();
    void accessChanged();
    void minuteTicked();

private:
    nav::Access access_ = nav::Access::unknown;
    bool accessCard_ = false;
    std::optional<nav::LeftoverFocus> leftoverFocus_;
};

}  // namespace quillmoor
