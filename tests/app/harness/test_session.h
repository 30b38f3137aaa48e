// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real session over a temporary home whose scans report, at once, the hits the test sets: for
// screens and app pieces that observe a session. Its rule book has "caches" (safe, delete),
// "downloads" (review, Trash) and "tools" (developer, delete).
//
//     TestSession t;
//     t.scan({t.hit("caches", ".cache/one", 3'000'000)});
//     t.session->requestClean();

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/session/quillmoor_session.h"
#include "platform/trash.h"
#include "support/locked.h"
#include "test_support/temp_folder.h"

namespace quillmoor::testing {

Rule rule(std::string id, std::string pattern, CleanAction action, Safety safety = Safety::safe,
          RuleGroup group = RuleGroup::everyone);
FindingItem item(std::string path, std::int64_t bytes, bool locked = false);

class TestSession {
public:
    // `adjust` may change the dependencies (a scan that reports extras, storage measuring, an app
    // inventory) before the session is made from them.
    explicit TestSession(const std::function<void(QuillmoorSession::Deps&)>& adjust = {});
    // With `measures`, every scan is followed by a storage measurement that yields `storage` and
    // `apps` (else nothing is measured).
    explicit TestSession(bool measures);
    ~TestSession();

    // A file under home of `bytes` and the hit a scan reports for it.
    Hit hit(const std::string& ruleID, const std::string& relative, std::int64_t bytes);
    // A home with something of every kind: caches, downloads (to review) and a developer tool.
    std::vector<Hit> sampleHits();
    // Rescans; the scan reports `found` and finishes.
    void scan(std::vector<Hit> found);
    // Reports every scan held since `holdScans` was set, with the hits and extras as they are now
    // (the disk as a scan reading it now would find it).
    void releaseScans();

    test::TempFolder dir;
    std::string home;
    std::shared_ptr<RuleBook> book = std::make_shared<RuleBook>();
    platform::Trash trash;
    std::shared_ptr<UndoLedger> ledger;
    Locked<DiskInfo> disk{DiskInfo{100'000'000'000, 40'000'000'000}};
    std::vector<Hit> hits;
    // What the next scan reports beside its hits (the size tree of the explore screen).
    ScanExtras extras;
    // Seconds the session's clock has moved on from its start; a test advances it between scans.
    std::atomic<int> clockSeconds = 0;
    Locked<StorageSnapshot> storage;
    std::vector<AppBundle> apps;
    // While set, the cleaner holds before each item (off the GUI thread, at most 5 s), so a test
    // can look at a clean mid-way.
    std::atomic<bool> hold = false;
    // While set, a scan reports nothing until releaseScans(): a test looks at what a screen shows
    // before the rescan that follows an undo or a clean. GUI thread only.
    bool holdScans = false;
    std::vector<AsyncStream<ScanEvent>::Continuation> heldScans;
    std::unique_ptr<QuillmoorSession> session;

private:
    // What a scan reports: `hits` in one batch, then the end with `extras`.
    void report(const AsyncStream<ScanEvent>::Continuation& feed) const;
};

// Waits for the rescan a move or an undo asks for as it ends, in a posted call: once that call has
// run the scan is under way, and the session is idle again when it is over. False when it is not
// within the bound every app test waits (patient_waits.h).
[[nodiscard]] bool settled(TestSession& t);

}  // namespace quillmoor::testing
