// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Forwards the diagnostic reports the system delivers after the fact (crashes and the like) to
// telemetry, one after the other in delivery order; telemetry decides whether each is sent (only
// with consent, size- and shape-checked, redacted). This desktop has no such delivery, so in the
// application nothing calls `didReceive`; the path is kept whole for a source that does.
//
// Thread: made on the GUI thread; `didReceive` may be called on any thread.

#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace quillmoor {

class Telemetry;

class Crashes : public QObject {
    Q_OBJECT
public:
    explicit Crashes(Telemetry& telemetry, QObject* parent = nullptr);

    // Each payload's JSON text, in delivery order. Returns at once; the sends run on the GUI thread.
    void didReceive(std::vector<std::string> payloads);

private:
    static QCoro::Task<void> send(QPointer<Telemetry> telemetry, std::vector<std::string> payloads);

    QPointer<Telemetry> telemetry_;
};

}  // namespace quillmoor
