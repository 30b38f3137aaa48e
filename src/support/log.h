// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One logging category per area, so QT_LOGGING_RULES and the journal can filter them
// ("quillmoor.clean.debug=true"). Handled failures are logged once, with their reason, through the
// area's category at warning level; never with the contents of a user's file.

#include <QLoggingCategory>

namespace quillmoor {

Q_DECLARE_LOGGING_CATEGORY(logScan)
Q_DECLARE_LOGGING_CATEGORY(logRules)
Q_DECLARE_LOGGING_CATEGORY(logClean)
Q_DECLARE_LOGGING_CATEGORY(logStore)
Q_DECLARE_LOGGING_CATEGORY(logSettings)
Q_DECLARE_LOGGING_CATEGORY(logBackend)
Q_DECLARE_LOGGING_CATEGORY(logPlatform)
Q_DECLARE_LOGGING_CATEGORY(logSession)
Q_DECLARE_LOGGING_CATEGORY(logStorage)
Q_DECLARE_LOGGING_CATEGORY(logApps)
Q_DECLARE_LOGGING_CATEGORY(logAlerts)
Q_DECLARE_LOGGING_CATEGORY(logTelemetry)
Q_DECLARE_LOGGING_CATEGORY(logApp)
Q_DECLARE_LOGGING_CATEGORY(logRefresh)
Q_DECLARE_LOGGING_CATEGORY(logSupport)  // the shared helpers (memory, threads)

}  // namespace quillmoor
