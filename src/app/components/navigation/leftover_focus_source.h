// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Who holds the pending request to show one removed app's leftovers (the main window's model);
// the leftovers page reads and clears it through this door without knowing the shell.
//
// Thread: GUI thread.

#include <QObject>
#include <optional>

#include "app/components/navigation/sections.h"

namespace quillmoor {

class LeftoverFocusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const std::optional<nav::LeftoverFocus>& leftoverFocus() const = 0;
    virtual void clearLeftoverFocus() = 0;

signals:
    void leftoverFocusChanged();
};

}  // namespace quillmoor
