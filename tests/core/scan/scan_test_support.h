// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>

#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/rules/rule_matcher.h"
#include "core/scan/walker.h"

namespace quillmoor::test {

struct ScanOutcome {
    std::vector<ScanBatch> batches;
    std::optional<ScanFinished> finished;
    bool eventAfterFinished = false;

    std::vector<Hit> hits() const {
        std::vector<Hit> all;
        for (const auto& b : batches) all.insert(all.end(), b.hits.begin(), b.hits.end());
        return all;
    }
};

// Reads a scan's stream to its end without an event loop.
inline ScanOutcome drain(AsyncStream<ScanEvent>& stream) {
    ScanOutcome out;
    while (auto event = stream.nextBlocking()) {
        if (out.finished) out.eventAfterFinished = true;
        if (auto* batch = std::get_if<ScanBatch>(&*event)) {
            out.batches.push_back(std::move(*batch));
        } else {
            out.finished = std::get<ScanFinished>(std::move(*event));
        }
    }
    return out;
}

// Collects the warnings logged while it lives, from any thread.
class WarningCapture {
public:
    WarningCapture() {
        std::lock_guard lock(state().mutex);
        state().messages.clear();
        previous_ = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture() { qInstallMessageHandler(previous_); }
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // Warnings of `category` containing `text`.
    int count(const char* category, const QString& text) const {
        std::lock_guard lock(state().mutex);
        return static_cast<int>(std::count_if(state().messages.begin(), state().messages.end(), [&](const auto& m) {
            return m.first == category && m.second.contains(text);
        }));
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::pair<std::string, QString>> messages;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtWarningMsg) return;
        std::lock_guard lock(state().mutex);
        state().messages.emplace_back(context.category ? context.category : "", message);
    }
    QtMessageHandler previous_ = nullptr;
};

// Runs the scan to its end.
inline ScanOutcome runScan(const Walker& walker) {
    auto stream = walker.scan();
    return drain(stream);
}

inline Rule makeRule(std::string id, std::vector<std::string> patterns) {
    Rule rule;
    rule.id = std::move(id);
    rule.name = rule.id;
    rule.patterns = std::move(patterns);
    return rule;
}

inline RuleMatcher matcherFor(std::vector<Rule> rules) {
    return RuleMatcher(std::move(rules), [](const RuleFilter&, const std::string&) { return true; });
}

// A walker on queues of its own. No folder of these fixtures blocks, so no job is ever given up as
// stalled: on a loaded machine a healthy job can go seconds without running, and a give-up would
// count its folder inaccessible. The tests of stalls set their own limit.
inline Walker makeWalker(const std::string& root, std::vector<Rule> rules = {}) {
    Walker walker(std::make_shared<ScanQueues>(), root, matcherFor(std::move(rules)), std::chrono::milliseconds(5),
                  root);
    walker.stallLimit = std::chrono::hours(24);
    return walker;
}

// Allocated bytes of one entry (not followed).
inline std::int64_t allocatedSize(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

// Standard output of a shell command.
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Allocated bytes of a whole tree on one device, each hard-linked file once (du -sx -B1).
inline std::int64_t duBytes(const std::string& path) {
    return std::stoll(commandOutput("du -sx -B1 '" + path + "' 2>/dev/null"));
}

// Blocks the jobs it is told to until released.
struct StallGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int stalledStarts = 0;  // depth-1 jobs that blocked
    int returned = 0;       // of those, returned from the gate
    int depthOneStarts = 0;

    void block() {
        std::unique_lock lock(mutex);
        ++stalledStarts;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        ++returned;
        changed.notify_all();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void waitForStalls(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stalledStarts >= n; });
    }
    void waitForReturns(int n) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return returned >= n; });
    }
};

// An onJobStart that blocks every job of at least `depth` on the gate.
inline std::function<void(int)> blockFrom(std::shared_ptr<StallGate> gate, int depth) {
    return [gate = std::move(gate), depth](int jobDepth) {
        if (jobDepth >= depth) gate->block();
    };
}

}  // namespace quillmoor::test
