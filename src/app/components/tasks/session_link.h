// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session a view model shows, as its QML sets it (`session: ...`), and the connections the
// model made to it: taking another session (or none) drops every one of those connections first,
// so nothing of the old session reaches the model afterwards, while connections of the model to
// other objects stay.
//
//     void SomeModel::setSession(QObject* object) {
//         if (!takeSession(object, session_, sessionConnections_)) return;  // the same session
//         if (session_) sessionConnections_ << connect(session_, &QuillmoorSession::..., this, ...);
//         emit sessionChanged();
//         ...
//     }
//
// Thread: GUI thread.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "core/session/quillmoor_session.h"

namespace quillmoor {

// False, changing nothing, when `object` is the session held already (or both are none). A held
// session that was destroyed reads as none while its connections are still listed: taking none
// then drops them and is a change, so a model that hears `destroyed` can say its session went.
inline bool takeSession(QObject* object, QPointer<QuillmoorSession>& session,
                        QList<QMetaObject::Connection>& connections) {
    auto* next = qobject_cast<QuillmoorSession*>(object);
    const bool heldOneThatWent = !session && !connections.isEmpty();
    if (session == next && !(next == nullptr && heldOneThatWent)) return false;
    for (const auto& connection : connections) QObject::disconnect(connection);
    connections.clear();
    session = next;
    return true;
}

}  // namespace quillmoor
