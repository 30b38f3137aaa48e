// SPDX-License-Identifier: GPL-3.0-or-later
// Confirming and running cleans: the one clean core every clean of findings goes through, the
// progress of cleaner runs, dropping cleaned paths from the findings, and the leftovers guard.

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "core/findings/item_path_index.h"
#include "core/findings/tagging.h"
#include "core/session/last_batches.h"
#include "core/session/quillmoor_session.h"
#include "support/byte_math.h"
#include "support/locked.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"
#include "support/queued_call.h"

namespace quillmoor {

namespace {

// Takes findings from the user's confirmation, or from another caller's list, through deletion to
// updated figures. A clean first checks each item against the rules in force and holds back
// leftovers whose app is still present, then runs the cleaner under withProgress, which carries
// its reports to the GUI thread. Paths reported as cleaned leave the findings while the run goes
// on, and the final report is applied once more at the end. drop and shrink publish a new findings
// list instead of editing the shared one, so the snapshot taken before the clean keeps its sizes.
const std::string stillChecking = "Still checking apps \u2014 try again in a moment";
const std::string installedSuffix = " is installed \u2014 skipped";
const std::string ruleWithdrawn = "The cleanup rules no longer clean this \u2014 skipped";

// Progress of one cleaner run on its way from the cleaner's sampler thread to the GUI thread: the
// newest value with every path cleaned since the last delivery (each report tells only its own),
// and at most one queued delivery at a time.
struct ProgressRelay {
    Locked<std::optional<CleanProgress>> newest;
    // Set by the sender that queues a delivery and cleared as the delivery begins; while it is
    // true, further reports only merge into the waiting value.
    std::atomic<bool> queued = false;
    QPointer<QObject> session;  // read on the GUI thread only
    std::function<void(const CleanProgress&)> apply;
};

}  // namespace

// ---- Confirm -----------------------------------------------------------------------------------

void QuillmoorSession::requestClean() {
    if (phase_.is(Phase::Kind::ready) && headlineBytes_ >= 1) setPhase(Phase::confirming());
}

void QuillmoorSession::cancelClean() {
    if (phase_.is(Phase::Kind::confirming)) becomeReady();
}

void QuillmoorSession::dismissDone() {
    if (phase_.is(Phase::Kind::done)) becomeReady();
}

// The rescan that a clean left pending is started here, once the phase is ready. After a confirmed
// clean the phase is done first, so that rescan waits until dismissDone comes through here.
void QuillmoorSession::becomeReady() {
    Batch group(*this);
    setPhase(Phase::ready());
    refilter();
    if (rescanPending_) startRescan(QualityOfService::userInitiated);
}

QCoro::Task<void> QuillmoorSession::confirmClean() {
    if (!phase_.is(Phase::Kind::confirming)) co_return;
    QPointer<QuillmoorSession> self(this);
    setPhase(Phase::cleaning());
    std::vector<CleanItem> items;
    for (const auto& finding : *findings_) {
        for (const auto& item : finding.items) {
            if (item.locked || !selection_->selected.contains(item.path)) continue;
            items.push_back(CleanItem{item, finding.rule});
        }
    }
    auto cleaning = clean(std::move(items));
    CleanReport report = co_await cleaning;
    if (!self) co_return;
    setPhase(Phase::done(report));
    if (report.cleanedBytes() >= 1 && !(isAppActive ? isAppActive() : true)) sendCleanedInBackground(report);
}

// ---- The clean core ----------------------------------------------------------------------------

QCoro::Task<CleanReport> QuillmoorSession::clean(std::vector<CleanItem> items, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    if (actionId.isNull()) actionId = QUuid::createUuid();
    cleaningAction_ = actionId;
    // Taken before the first wait: the findings lose items while the cleaner runs, and the totals
    // per rule further down need the old sizes.
    beforeClean_ = rawFindings_;
    selectedBeforeClean_ = selection_->selected;

    // Cached findings carry the rules of their scan; the rules in force decide what is cleaned.
    const auto book = deps_.rules ? deps_.rules() : book_;
    std::map<std::string, std::string> refused;
    std::vector<CleanItem> resolved;
    std::vector<FindingItem> leftovers;
    for (auto& pair : items) {
        // Looked up by id, so the item is cleaned under the current rule's settings. An id that no
        // longer exists, a rule now set to keep, or one without an action puts the item among the
        // refused.
        const Rule* rule = book ? book->rule(pair.rule.id) : nullptr;
        if (!rule || rule->safety == Safety::keep || rule->action == CleanAction::none) {
            refused.try_emplace(pair.item.path, ruleWithdrawn);
            continue;
        }
        if (rule->id == "appLeftovers") leftovers.push_back(pair.item);
        resolved.push_back(CleanItem{std::move(pair.item), *rule});
    }
    auto guarding = leftoversToKeep(std::move(leftovers));
    const auto keep = co_await guarding;
    if (!self) co_return CleanReport(QUuid::createUuid());
    std::vector<CleanItem> toClean;
    for (auto& pair : resolved)
        if (!keep.contains(pair.item.path)) toClean.push_back(std::move(pair));

    CleanReport report(QUuid::createUuid());
    if (deps_.cleaner) {
        auto running =
            withProgress([cleaner = deps_.cleaner, toClean = std::move(toClean)](
                             Cleaner::Progress progress) { return cleaner->clean(toClean, std::move(progress)); },
                         actionId);
        report = co_await running;
        if (!self) co_return report;
    }
    // try_emplace lets a reason already given by the cleaner stand; the reasons of the guard and
    // of the rules only fill in paths without one.
    for (const auto& [path, reason] : keep) report.failures.try_emplace(path, reason);
    for (const auto& [path, reason] : refused) report.failures.try_emplace(path, reason);

    drop(report.cleanedIDs);
    shrink(report.partlyRemoved);
    rescanPending_ = true;

    std::map<std::string, std::int64_t> byRule;
    // Summed from the snapshot, since cleaned items are already gone from the current findings.
    // Two cleaned items of 300 and 200 bytes under one rule give that rule 500.
    for (const auto& finding : *beforeClean_)
        for (const auto& item : finding.items)
            if (report.cleanedIDs.contains(item.path)) byRule[finding.rule.id] += item.bytes;
    if (!byRule.empty()) sendEvent(TelemetryEvent::clean(std::move(byRule)));

    auto ending = batches_->endClean(report);
    co_await ending;
    if (!self) co_return report;
    auto refreshing = refreshDisk();
    co_await refreshing;
    if (!self) co_return report;
    auto saving = saveCache();
    co_await saving;
    co_return report;
}

// Runs the cleaner body under a fresh run number, so that overlapping runs each have their own
// slot in runs_. Reports pass through a relay shared by the progress callback and the queued
// delivery, so it stays alive if a delivery is still queued when this coroutine ends.
QCoro::Task<CleanReport> QuillmoorSession::withProgress(CleanerRun body, QUuid actionId) {
    QPointer<QuillmoorSession> self(this);
    const std::uint64_t run = nextRun_++;
    auto relay = std::make_shared<ProgressRelay>();
    relay->session = this;
    relay->apply = [this, run, actionId](const CleanProgress& progress) {
        CleanProgress value = progress;
        value.action = actionId;
        applyProgress(run, value);
    };
    auto deliver = [relay] {
        // Cleared before the value is taken: a report arriving in between queues another delivery,
        // which at worst finds nothing. In the other order that report could be left waiting with
        // no delivery on its way.
        relay->queued = false;
        auto value = relay->newest.withLock([](auto& v) { return std::exchange(v, std::nullopt); });
        if (value && relay->session && relay->apply) relay->apply(*value);
    };
    Cleaner::Progress progress = [relay, deliver](const CleanProgress& value) {
        relay->newest.withLock([&value](std::optional<CleanProgress>& pending) {
            // The newest figures replace the old ones but the paths add up: {a} still waiting and
            // a report with {b} leave {a, b}. Replacing them outright would lose a, which later
            // reports do not repeat.
            std::set<std::string> cleaned = pending ? std::move(pending->cleaned) : std::set<std::string>{};
            cleaned.insert(value.cleaned.begin(), value.cleaned.end());
            pending = value;
            pending->cleaned = std::move(cleaned);
        });
        if (relay->queued.exchange(true)) return;
        // Without an application object nothing is queued and the flag stays set; the values then
        // wait for the direct delivery at the end of the run.
        if (auto* app = QCoreApplication::instance()) postQueued(app, deliver);
    };

    auto running = body(std::move(progress));
    CleanReport report = co_await running;
    if (!self) co_return report;
    // Called directly, ahead of the two steps below: it needs apply still in place, and applying
    // after the erase would create the run's slot again. Once apply is empty, a delivery still in
    // the queue does nothing.
    deliver();  // the final value, with its drop
    relay->apply = nullptr;
    runs_.erase(run);
    if (runs_.empty()) {
        setCleanProgress(std::nullopt);
    } else {
        // Other runs are still going, so the one that reported last takes over the published
        // progress.
        const auto newest = std::max_element(
            runs_.begin(), runs_.end(), [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
        setCleanProgress(newest->second.value);
    }
    co_return report;
}

std::optional<CleanProgress> QuillmoorSession::cleanProgressOf(QUuid actionId) const {
    if (actionId.isNull()) return std::nullopt;
    for (const auto& [run, slot] : runs_)
        if (slot.value.action == actionId) return slot.value;
    return std::nullopt;
}

void QuillmoorSession::applyProgress(std::uint64_t run, const CleanProgress& progress) {
    auto& slot = runs_[run];
    drop(progress.cleaned);
    // The paths are applied; what is kept and published is the run's standing.
    slot.value = progress;
    slot.value.cleaned.clear();
    slot.stamp = ++nextStamp_;
    setCleanProgress(slot.value);
}

// Can be called again with the same paths, as clean does with the final report after the progress
// deliveries: when no item goes, the findings stay as they are and nothing is published.
void QuillmoorSession::drop(const std::set<std::string>& ids) {
    if (ids.empty()) return;
    // Only findings that lose an item are rebuilt; the others keep sharing their items. A report
    // usually touches one or two, found by path instead of by walking every item.
    if (!pathIndex_ || !pathIndex_->covers(rawFindings_)) pathIndex_ = std::make_shared<ItemPathIndex>(rawFindings_);
    const std::set<std::string> touched = pathIndex_->findingsHolding(ids);
    if (touched.empty()) return;
    // An item goes when its path or a folder above it was cleaned. Views into `ids`: the parent
    // walk looks up without making strings.
    const std::unordered_set<std::string_view> cleaned(ids.begin(), ids.end());
    // With /a/b cleaned, the item /a/b/c is looked up as itself, then as /a/b, and goes. The item
    // /a/bc matches at no level and stays, because whole path components are compared and not
    // prefixes.
    const auto gone = [&cleaned](std::string_view path) {
        while (true) {
            if (cleaned.contains(path)) return true;
            const std::string_view parent = parentPath(path);
            if (parent.empty() || parent == path) return false;
            path = parent;
        }
    };
    Findings result;
    result.reserve(rawFindings_->size());
    bool changed = false;
    for (const auto& finding : *rawFindings_) {
        if (!touched.contains(finding.id())) {
            result.push_back(finding);
            continue;
        }
        std::vector<FindingItem> items;
        items.reserve(finding.items.size());
        for (const auto& item : finding.items)
            if (!gone(item.path)) items.push_back(item);
        changed = changed || items.size() != finding.items.size();
        if (!items.empty()) result.push_back(Finding::unsorted(finding.rule, std::move(items)));
    }
    if (!changed) return;
    Batch group(*this);
    auto raw = std::make_shared<const Findings>(std::move(result));
    pathIndex_->follow(raw);
    setRawFindings(raw);
    setFindings(shownFor(filteredIDs_, filteredNote_, raw));
}

// Takes the bytes removed per path, not the sizes left: an item of 500 bytes with 200 removed
// becomes 300, and one with 600 removed becomes 0. Even at 0 the item stays in the list, for
// unlike drop this takes nothing out.
void QuillmoorSession::shrink(const std::map<std::string, std::int64_t>& removed) {
    if (removed.empty()) return;
    // A deletion that failed midway still removed what it removed: the item keeps only the rest, so
    // every figure tells what is left as soon as the clean ends, not after the next scan.
    std::set<std::string> paths;
    for (const auto& [path, bytes] : removed) paths.insert(path);
    if (!pathIndex_ || !pathIndex_->covers(rawFindings_)) pathIndex_ = std::make_shared<ItemPathIndex>(rawFindings_);
    const std::set<std::string> touched = pathIndex_->findingsHolding(paths);
    if (touched.empty()) return;
    Findings result;
    result.reserve(rawFindings_->size());
    bool changed = false;
    for (const auto& finding : *rawFindings_) {
        result.push_back(finding);
        if (!touched.contains(finding.id())) continue;
        const bool holds = std::any_of(finding.items.begin(), finding.items.end(),
                                       [&](const FindingItem& item) { return removed.contains(item.path); });
        if (!holds) continue;
        for (auto& item : result.back().items.edit()) {
            const auto it = removed.find(item.path);
            if (it == removed.end()) continue;
            const std::int64_t left = std::max<std::int64_t>(bytes::subtract(item.bytes, it->second), 0);
            changed = changed || left != item.bytes;
            item.bytes = left;
        }
    }
    if (!changed) return;
    Batch group(*this);
    auto raw = std::make_shared<const Findings>(std::move(result));
    pathIndex_->follow(raw);  // the same paths: the index still answers for them
    setRawFindings(raw);
    setFindings(shownFor(filteredIDs_, filteredNote_, raw));
}

// ---- The leftovers guard -----------------------------------------------------------------------

QCoro::Task<std::map<std::string, std::string>> QuillmoorSession::leftoversToKeep(std::vector<FindingItem> items) {
    // An item is kept for the first of three causes that applies: the app inventory is not
    // current, the inventory names its app, or the check off the GUI thread does not find the app
    // uninstalled. Paths missing from the result may be cleaned.
    std::map<std::string, std::string> reasons;
    if (items.empty()) co_return reasons;
    if (!inventoryIsCurrent_) {
        for (const auto& item : items) reasons.try_emplace(item.path, stillChecking);
        co_return reasons;
    }
    std::map<std::string, std::string> names;
    for (const auto& app : *appInventory_)
        if (app.bundle.bundleID) names.try_emplace(asciiLower(*app.bundle.bundleID), app.bundle.name);
    std::vector<FindingItem> unresolved;
    for (auto& item : items) {
        if (const auto found = names.find(asciiLower(Leftovers::appIdentifier(item.path))); found != names.end()) {
            reasons.try_emplace(item.path, found->second + installedSuffix);
        } else {
            unresolved.push_back(std::move(item));
        }
    }
    if (unresolved.empty()) co_return reasons;
    // The work captures what it needs and not the session itself, because it runs off the GUI
    // thread and the session may be destroyed meanwhile.
    auto work = [unresolved = std::move(unresolved), copies = deps_.appCopies, appName = deps_.tagContext.appName,
                 gone = deps_.goneApps] { return installedLeftovers(unresolved, copies, appName, *gone); };
    auto checking = offMain(pickQueue(), std::move(work));
    const auto more = co_await checking;
    for (const auto& [path, reason] : more) reasons.try_emplace(path, reason);
    co_return reasons;
}

// Works from its arguments, without session state, as it runs off the GUI thread. An item is
// reported, and so kept, unless isUninstalledApp says its app is gone.
std::map<std::string, std::string> QuillmoorSession::installedLeftovers(
    const std::vector<FindingItem>& items, const std::function<std::vector<std::string>(const std::string&)>& copies,
    const TagContext::AppName& appName, const GoneApps& gone) {
    const Tagging::CopiesLookup lookup =
        copies ? Tagging::CopiesLookup(copies) : [](const std::string&) { return std::vector<std::string>(); };
    std::map<std::string, std::string> reasons;
    for (const auto& item : items) {
        if (Tagging::isUninstalledApp(item.path, lookup, gone)) continue;
        const auto name = appName ? appName(Leftovers::appIdentifier(item.path)) : std::nullopt;
        reasons.try_emplace(item.path, (name ? *name : item.name) + installedSuffix);
    }
    return reasons;
}

}  // namespace quillmoor
