// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// postQueued: runs `fn` on the thread of `context` through its event loop (a queued call), from any
// thread. Every call that crosses threads goes through it.
//
// Qt allocates the call object on the posting thread and reads and frees it on the receiving one,
// ordered by its posted-event queue, which synchronises inside Qt where ThreadSanitizer cannot see
// it. Under ThreadSanitizer the posting thread's accesses while it builds and posts the call are
// therefore left out of its view: the call object is Qt's hand-off. Whatever the call reaches
// through its captures (a coroutine frame, a result, a queue) must be ordered by our own atomics or
// locks, which ThreadSanitizer does check.

#include <QMetaObject>
#include <QObject>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" {
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}
#endif

namespace quillmoor {

template <typename F>
void postQueued(QObject* context, F&& fn) {
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QMetaObject::invokeMethod(context, std::forward<F>(fn), Qt::QueuedConnection);
#if defined(__SANITIZE_THREAD__)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

}  // namespace quillmoor
