// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtMessageHandler>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmoor::test {

// Collects the log lines of one category while it lives (from any thread), and still prints them.
// One capture at a time.
class LogCapture {
public:
    explicit LogCapture(std::string category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages logged so far in the category.
    std::vector<QString> messages() const;
    // How many of them contain `text`.
    std::size_t count(const QString& text) const;
    // The threads that logged them, in the same order.
    std::vector<std::thread::id> threads() const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::string category_;
    mutable std::mutex mutex_;
    std::vector<QString> messages_;
    std::vector<std::thread::id> threads_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace quillmoor::test
