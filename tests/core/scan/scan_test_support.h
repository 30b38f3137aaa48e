#pragma once

#include <sys/stat.h>

#include <cstdio>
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

// Runs the scan to its end, reading the stream without an event loop.
inline ScanOutcome runScan(const Walker& walker) {
    ScanOutcome out;
    auto stream = walker.scan();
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

inline Walker makeWalker(const std::string& root, std::vector<Rule> rules = {}) {
    Walker walker(root, matcherFor(std::move(rules)), std::chrono::milliseconds(5));
    walker.protectedHome = root;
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

}  // namespace quillmoor::test
