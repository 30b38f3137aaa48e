// SPDX-License-Identifier: GPL-3.0-or-later
// Folding a running scan into findings: 100,000 hits in batches of 500 across 40 rules, with the
// findings read after every batch, as the session does while a scan streams in.

#include <benchmark/benchmark.h>

#include <random>

#include "core/findings/findings_builder.h"

namespace {

using namespace quillmoor;

// Two benchmarks feed the same generated hits, batch by batch, to a `FindingsBuilder` and look at
// its findings after each batch. One reads them through a reference, the other copies the whole
// vector, so the gap between them is the price of the copy. The rule book and the batches are
// built before the timed loop, and hits refer to rules by the ids made here.
RuleBook makeBook() {
    RuleBook book;
    for (int i = 0; i < 40; ++i) {
        Rule rule;
        rule.id = "rule" + std::to_string(i);
        rule.name = "Rule " + std::to_string(i);
        rule.group = i % 4 == 0 ? RuleGroup::developer : RuleGroup::everyone;
        // Multiples of 5 are `keep` (8 rules); of the rest, odd numbers are `safe` and even ones
        // `review`, 16 each. Rule 15 is `keep`, 7 `safe`, 8 `review`.
        rule.safety = i % 5 == 0 ? Safety::keep : (i % 2 ? Safety::safe : Safety::review);
        rule.action = rule.safety == Safety::keep ? CleanAction::none : CleanAction::trash;
        rule.naming = i % 3 == 0 ? ChildNaming::projectPath : ChildNaming::lastComponent;
        rule.patterns = {"x"};
        book.rules.push_back(std::move(rule));
    }
    return book;
}

std::vector<std::vector<Hit>> makeBatches() {
    // The fixed seed gives both benchmarks the same hits.
    std::mt19937_64 random(42);
    std::vector<std::vector<Hit>> batches(200);
    int n = 0;
    for (auto& batch : batches) {
        batch.reserve(500);
        // `n` runs on across batches, so no path or inode repeats: hit 1000 is
        // `p3/cache/item-1000`, since 1000 % 997 = 3.
        for (int i = 0; i < 500; ++i, ++n) {
            Hit hit;
            hit.ruleID = "rule" + std::to_string(random() % 40);
            hit.path = "/home/user/projects/p" + std::to_string(n % 997) + "/cache/item-" + std::to_string(n);
            hit.bytes = static_cast<std::int64_t>(random() % (64u << 20));
            hit.inode = static_cast<std::uint64_t>(n);
            hit.modified = Date::fromReference(700'000'000 + n);
            batch.push_back(std::move(hit));
        }
    }
    return batches;
}

void BM_FoldScanBatches(benchmark::State& state) {
    const RuleBook book = makeBook();
    const auto batches = makeBatches();
    const TagContext context{Date::fromReference(800'000'000), 60, 90, {}, {}, {}, {}};
    for (auto _ : state) {
        // A new builder for each iteration, so that every pass starts empty instead of folding the
        // same hits into a full one.
        FindingsBuilder builder(book, "/home/user", context);
        std::int64_t seen = 0;
        for (const auto& batch : batches) {
            builder.add(batch);
            const auto& findings = builder.findings();
            for (const auto& finding : findings) seen += static_cast<std::int64_t>(finding.items.size());
            benchmark::DoNotOptimize(findings.front().items.front().bytes);
        }
        benchmark::DoNotOptimize(seen);
    }
    // 200 batches of 500 hits; this number must follow any change in `makeBatches`.
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_FoldScanBatches)->Unit(benchmark::kMillisecond);

// The same, taking a full copy of the findings after every batch (what publishing them by value costs).
void BM_FoldScanBatchesCopyingFindings(benchmark::State& state) {
    const RuleBook book = makeBook();
    const auto batches = makeBatches();
    const TagContext context{Date::fromReference(800'000'000), 60, 90, {}, {}, {}, {}};
    for (auto _ : state) {
        FindingsBuilder builder(book, "/home/user", context);
        for (const auto& batch : batches) {
            builder.add(batch);
            // Naming the vector type is what makes the copy; `const auto&` would only bind to the
            // builder's own findings.
            std::vector<Finding> copy = builder.findings();
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_FoldScanBatchesCopyingFindings)->Unit(benchmark::kMillisecond);

}  // namespace
