// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// View models start coroutines that await the session; the screen (and its view model) may be
// gone by the time the awaited work completes, while the work itself runs to its end. Two habits
// keep a resumed coroutine from writing into a destroyed view model:
//
// 1. One await, then a write: `whenAlive` awaits the task and hands the result to `apply` only
//    while `owner` still exists; otherwise the result is dropped and nothing of the owner is read.
//
//        whenAlive(this, session->measure(), [this](Disk disk) { setDisk(disk); });
//
// 2. Several awaits in one coroutine: take `const QPointer guard(this)` first and, after every
//    co_await, `if (!guard) co_return;` before touching a member.
//
// Coroutine parameters are taken by value (g++ 12 and references into a suspended frame do not
// mix). Thread: the owner's thread, which must run a Qt event loop.

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <type_traits>
#include <utility>

namespace quillmoor {

template <typename T, typename Apply>
QCoro::Task<> whenAlive(QPointer<QObject> owner, QCoro::Task<T> task, Apply apply) {
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        if (!owner) co_return;
        apply();
    } else {
        T value = co_await std::move(task);
        if (!owner) co_return;
        apply(std::move(value));
    }
}

}  // namespace quillmoor
