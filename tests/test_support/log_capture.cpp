// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/log_capture.h"

#include <atomic>

namespace quillmoor::test {

namespace {
// Qt's message handler is a plain function without an object, so it finds the living capture
// through this pointer. It stores lines of the wanted category and passes each line on to the
// handler installed before.
std::atomic<LogCapture*> active{nullptr};
}  // namespace

LogCapture::LogCapture(std::string category) : category_(std::move(category)) {
    active = this;
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* capture = active;
    if (!capture) return;
    if (context.category && capture->category_ == context.category) {
        // Both lists grow under one lock, so a message and its thread share an index. The lock
        // ends before the previous handler is called.
        std::lock_guard lock(capture->mutex_);
        capture->messages_.push_back(message);
        capture->threads_.push_back(std::this_thread::get_id());
    }
    if (capture->previous_) capture->previous_(type, context, message);
}

std::vector<QString> LogCapture::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::thread::id> LogCapture::threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

// Counts messages, not occurrences: a line containing the text twice adds one.
std::size_t LogCapture::count(const QString& text) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& message : messages_) n += message.contains(text) ? 1 : 0;
    return n;
}

}  // namespace quillmoor::test
