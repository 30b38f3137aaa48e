// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Feeds the raccoon's memory from a session while the screen that carries it is shown: on being
// given the session, its current phase (with no previous one, so only an unseen clean report
// counts); then every phase change with the phase it left. A scan that finished while no feed was
// shown is therefore not remembered, as the overview's raccoon should only react to what happened
// in front of it.
//
// QML: `MascotMomentsFeed { session: ... }` in the screen (the overview), not in each raccoon: the
// scanning card has no overview raccoon, yet the end of its scan must be seen. The moments are the
// app context's unless a test hands its own.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

#include "app/mascot/mascot_moments.h"

namespace quillmoor {

class MascotMomentsFeed : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)

public:
    explicit MascotMomentsFeed(QObject* parent = nullptr);
    // For tests and C++ owners: feeds `moments` instead of the app context's.
    MascotMomentsFeed(MascotMoments* moments, QObject* parent);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sessionChanged();

private:
    void attach();

    QPointer<MascotMoments> moments_;
    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    bool complete_ = true;
};

}  // namespace quillmoor
