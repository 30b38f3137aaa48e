// SPDX-License-Identifier: GPL-3.0-or-later
// The session's own serial work queues, made on first use and never destroyed: exit must not wait
// for an item parked in the kernel (a disk reading on a hung network home).

#include "core/session/quillmoor_session.h"

namespace quillmoor {

DispatchQueue& QuillmoorSession::sessionQueue() {
    static auto* queue =
        new DispatchQueue("quillmoor.session", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return *queue;
}

DispatchQueue& QuillmoorSession::utilityTagQueue() {
    static auto* queue =
        new DispatchQueue("quillmoor.session.utility", DispatchQueue::Kind::serial, QualityOfService::utility);
    return *queue;
}

DispatchQueue& QuillmoorSession::pickQueue() {
    static auto* queue =
        new DispatchQueue("quillmoor.pick", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    return *queue;
}

DispatchQueue& QuillmoorSession::measureQueue() {
    static auto* queue = new DispatchQueue("quillmoor.measure", DispatchQueue::Kind::serial, QualityOfService::utility);
    return *queue;
}

}  // namespace quillmoor
