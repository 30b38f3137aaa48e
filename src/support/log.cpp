#include "support/log.h"

namespace quillmoor {

Q_LOGGING_CATEGORY(logScan, "quillmoor.scan")
Q_LOGGING_CATEGORY(logRules, "quillmoor.rules")
Q_LOGGING_CATEGORY(logClean, "quillmoor.clean")
Q_LOGGING_CATEGORY(logStore, "quillmoor.store")
Q_LOGGING_CATEGORY(logSettings, "quillmoor.settings")
Q_LOGGING_CATEGORY(logBackend, "quillmoor.backend")
Q_LOGGING_CATEGORY(logPlatform, "quillmoor.platform")
Q_LOGGING_CATEGORY(logSession, "quillmoor.session")
Q_LOGGING_CATEGORY(logStorage, "quillmoor.storage")
Q_LOGGING_CATEGORY(logApps, "quillmoor.apps")
Q_LOGGING_CATEGORY(logAlerts, "quillmoor.alerts")
Q_LOGGING_CATEGORY(logTelemetry, "quillmoor.telemetry")
Q_LOGGING_CATEGORY(logApp, "quillmoor.app")
Q_LOGGING_CATEGORY(logRefresh, "quillmoor.refresh")

}  // namespace quillmoor
