// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/log.h"

namespace quillmoor {

// Categories are never destroyed: a worker parked in the kernel may wake during exit and log,
// after static objects are gone. Debug lines are off unless QT_LOGGING_RULES turns them on.
#define QUILLMOOR_LOGGING_CATEGORY(name, text)                                                 \
    const QLoggingCategory& name() {                                                           \
        static const QLoggingCategory* const category = new QLoggingCategory(text, QtInfoMsg); \
        return *category;                                                                      \
    }

QUILLMOOR_LOGGING_CATEGORY(logScan, "quillmoor.scan")
QUILLMOOR_LOGGING_CATEGORY(logRules, "quillmoor.rules")
QUILLMOOR_LOGGING_CATEGORY(logClean, "quillmoor.clean")
QUILLMOOR_LOGGING_CATEGORY(logStore, "quillmoor.store")
QUILLMOOR_LOGGING_CATEGORY(logSettings, "quillmoor.settings")
QUILLMOOR_LOGGING_CATEGORY(logBackend, "quillmoor.backend")
QUILLMOOR_LOGGING_CATEGORY(logPlatform, "quillmoor.platform")
QUILLMOOR_LOGGING_CATEGORY(logSession, "quillmoor.session")
QUILLMOOR_LOGGING_CATEGORY(logStorage, "quillmoor.storage")
QUILLMOOR_LOGGING_CATEGORY(logApps, "quillmoor.apps")
QUILLMOOR_LOGGING_CATEGORY(logAlerts, "quillmoor.alerts")
QUILLMOOR_LOGGING_CATEGORY(logTelemetry, "quillmoor.telemetry")
QUILLMOOR_LOGGING_CATEGORY(logApp, "quillmoor.app")
QUILLMOOR_LOGGING_CATEGORY(logRefresh, "quillmoor.refresh")
QUILLMOOR_LOGGING_CATEGORY(logSupport, "quillmoor.support")

}  // namespace quillmoor
