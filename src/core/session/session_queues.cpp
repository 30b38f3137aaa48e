// SPDX-License-Identifier: GPL-3.0-or-later
// The session's own serial work queues, made on first use and kept for the process.

#include "core/session/quillmoor_session.h"

namespace quillmoor {

DispatchQueue& QuillmoorSession::sessionQueue() {
    static DispatchQueue queue("quillmoor.session", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return queue;
}

DispatchQueue& QuillmoorSession::utilityTagQueue() {
    static DispatchQueue queue("quillmoor.session.utility", DispatchQueue::Kind::serial, QualityOfService::utility);
    return queue;
}

DispatchQueue& QuillmoorSession::pickQueue() {
    static DispatchQueue queue("quillmoor.pick", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return queue;
}

DispatchQueue& QuillmoorSession::measureQueue() {
    static DispatchQueue queue("quillmoor.measure", DispatchQueue::Kind::serial, QualityOfService::utility);
    return queue;
}

}  // namespace quillmoor
