// SPDX-License-Identifier: GPL-3.0-or-later
// One full scan of ROOT (leaving out the EXCLUDED folders) with the built-in rule book, as the application runs it (all
// cores, user-initiated priority), printed as one JSON line:
//   quillmoor-scan-bench ROOT [EXCLUDED...]
//   {"files":..,"bytes":..,"inaccessible":..,"hits":..,"seconds":..,"jobs":..,"walkJobs":..,"peakMiB":..}
// ("jobs": the cores used; "walkJobs": the folders walked as jobs of their own)
// "seconds" is the scan's own duration; compare whole-process figures with /usr/bin/time
// (see bench/README.md and compare.sh beside this file).

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/rules/rule_book.h"
#include "core/rules/rule_matcher.h"
#include "core/scan/walker.h"
#include "platform/support_folder.h"
#include "platform/system_info.h"
#include "support/json.h"

int main(int argc, char** argv) {
    using namespace quillmoor;
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillmoor-scan-bench ROOT [EXCLUDED...]\n");
        return 2;
    }
    const RuleBook book = RuleBook::bundled();
    Walker walker(std::make_shared<ScanQueues>(), argv[1],
                  RuleMatcher(book.rules, [](const RuleFilter&, const std::string&) { return true; }),
                  std::chrono::milliseconds(33), platform::homeFolder());
    for (int i = 2; i < argc; ++i) walker.excluded.emplace_back(argv[i]);
    // How finely the tree was split (one atomic step per job, nothing per entry).
    auto started = std::make_shared<std::atomic<std::int64_t>>(0);
    walker.onJobStart = [started](int) { started->fetch_add(1, std::memory_order_relaxed); };

    std::int64_t hits = 0;
    std::optional<ScanSummary> summary;
    auto stream = walker.scan();
    while (auto event = stream.nextBlocking()) {
        if (const auto* batch = std::get_if<ScanBatch>(&*event)) {
            hits += static_cast<std::int64_t>(batch->hits.size());
        } else {
            summary = std::get<ScanFinished>(*event).summary;
        }
    }
    if (!summary) return 1;

    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    Json out = Json::object();
    out["files"] = summary->files;
    out["bytes"] = summary->bytes;
    out["inaccessible"] = summary->inaccessible;
    out["hits"] = hits;
    out["seconds"] = summary->duration;
    out["jobs"] = platform::activeProcessorCount();
    out["walkJobs"] = started->load();
    out["peakMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
