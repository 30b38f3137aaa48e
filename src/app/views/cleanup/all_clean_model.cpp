// SPDX-License-Identifier: GPL-3.0-or-later
#include "all_clean_model.h"

#include <algorithm>

#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "cleanup_figures.h"
#include "cleanup_model.h"
#include "cleanup_rows.h"
#include "support/byte_math.h"
#include "support/path_text.h"

namespace quillmoor {

// Gathers the session's figures into one AllCleanInputs and answers the screen's texts and shares
// from it. A session signal leads to refresh, which fills a new input and hands it to setInputs;
// that stores it, rebuilds the `worth_` rows in worthList's order and emits changed once. The text
// getters work from the stored `in_` at each call and cache nothing, so they agree with one
// another until the next input arrives. The rows come from CleanupModel::findingRow, so they carry
// the same values as the cleanup screen's findings.
AllCleanModel::AllCleanModel(QObject* parent) : QObject(parent), worth_(CleanupRows::roleList()) {}

void AllCleanModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    if (session_) {
        for (auto signal : {&QuillmoorSession::findingsChanged, &QuillmoorSession::selectionChanged,
                            &QuillmoorSession::reviewableBytesChanged, &QuillmoorSession::diskChanged,
                            &QuillmoorSession::freedTodayChanged, &QuillmoorSession::lastBatchTrashedBytesChanged})
            sessionConnections_ << connect(session_, signal, this, &AllCleanModel::refresh);
        sessionConnections_ << connect(session_, &QuillmoorSession::phaseChanged, this, &AllCleanModel::refresh);
    }
    emit sessionChanged();
    refresh();
}

void AllCleanModel::refresh() {
    if (!session_) {
        // Default inputs hold no findings and zero figures, so the rows of a session that was
        // taken away go with it.
        setInputs({});
        return;
    }
    using Kind = QuillmoorSession::Phase::Kind;
    AllCleanInputs in;
    in.scanning = session_->phase().is(Kind::scanning);
    in.ready = session_->phase().is(Kind::ready);
    in.findings = session_->findingsSnapshot();
    if (in.findings) in.stats = FindingStats::all(*in.findings, *session_->selectionTally());
    in.disk = session_->disk();
    in.freedToday = session_->freedToday();
    in.reviewable = session_->reviewableBytes();
    in.lastBatchTrashed = session_->lastBatchTrashedBytes();
    in.home = keyText(session_->home());
    setInputs(std::move(in));
}

void AllCleanModel::setInputs(AllCleanInputs inputs) {
    in_ = std::move(inputs);
    QList<KeyedListModel::Row> rows;
    static const std::vector<Finding> none;
    for (const Finding* finding : worthList(in_.findings ? *in_.findings : none, in_.stats)) {
        const auto it = in_.stats.find(finding->id());
        // A `review` finding can be listed without stats and then shows default ones. The row is
        // closed, and -1 is what staggerDelay gives a finding without a rank.
        rows.append(CleanupModel::findingRow(*finding, it == in_.stats.end() ? FindingStats{} : it->second, false, -1));
    }
    worth_.setRows(std::move(rows));
    emit changed();
}

std::vector<const Finding*> AllCleanModel::worthList(const std::vector<Finding>& findings,
                                                     const std::unordered_map<std::string, FindingStats>& stats) {
    std::vector<const Finding*> out;
    for (const auto& finding : findings) {
        if (finding.rule.safety == Safety::keep) continue;
        const auto it = stats.find(finding.id());
        // Without a stats entry, `review` safety alone lets a finding in; a safe finding with
        // nothing selectable stays out.
        if ((it != stats.end() && it->second.selectable) || finding.rule.safety == Safety::review)
            out.push_back(&finding);
    }
    const auto shown = [&](const Finding* f) {
        const auto it = stats.find(f->id());
        return it == stats.end() ? std::int64_t(0) : it->second.shownBytes;
    };
    // Shown bytes of 5, 9 and 5 come out as 9, 5, 5, the two fives still in their given order.
    std::stable_sort(out.begin(), out.end(), [&](const Finding* a, const Finding* b) { return shown(a) > shown(b); });
    return out;
}

QString AllCleanModel::freedTodayText() const {
    return in_.freedToday >= 1 ? formatBytes(in_.freedToday) : QString();
}

QString AllCleanModel::freeNowText() const {
    return formatBytes(in_.disk.available);
}

double AllCleanModel::freeShare() const {
    // Guards the division: without a total the share is 0. With 50 of 200 bytes available it is
    // 0.25.
    if (in_.disk.total < 1) return 0;
    return std::clamp(double(in_.disk.available) / double(in_.disk.total), 0.0, 1.0);
}

QString AllCleanModel::stayText() const {
    if (!in_.findings) return {};
    std::int64_t total = 0;
    std::size_t count = 0;
    const FindingItem* largest = nullptr;
    for (const auto& finding : *in_.findings) {
        if (finding.rule.safety == Safety::keep) continue;
        for (const auto& item : finding.items) {
            if (item.unremovableBytes < 1) continue;
            total = bytes::add(total, item.unremovableBytes);
            ++count;
            // Strictly larger, so the first of several equally large items is the one named.
            if (!largest || item.unremovableBytes > largest->unremovableBytes) largest = &item;
        }
    }
    if (!largest) return {};
    const QString shown = displayPath(keyText(largest->path), in_.home);
    // Items of 3 GB and 1 GB give a total of 4 GB, then "the largest, " with the path and reason
    // of the 3 GB one. With a single such item that phrase is dropped, as the total is its own.
    return formatBytes(total) + QStringLiteral(" stays that no clean can take \u00B7 ") +
           (count > 1 ? QStringLiteral("the largest, ") : QString()) + shown + QStringLiteral(": ") +
           CleanupRows::stuckReason(*largest);
}

QString AllCleanModel::worthHeader() const {
    return QStringLiteral("STILL WORTH A LOOK · ") + formatBytes(in_.reviewable) + QStringLiteral(" · you decide");
}

QString AllCleanModel::keepText() const {
    QStringList names;
    std::int64_t total = 0;
    if (!in_.findings) return {};
    for (const auto& finding : *in_.findings) {
        if (finding.rule.safety != Safety::keep) continue;
        names << displayText(finding.rule.name);
        total = bytes::add(total, finding.bytes());
    }
    if (names.isEmpty()) return {};
    return QStringLiteral("Keep: ") + names.join(QStringLiteral(", ")) +
           QStringLiteral(" — Quillmoor never touches these · ") + formatBytes(total);
}

QString AllCleanModel::undoHelp() const {
    return QStringLiteral("Put back the ") + formatBytes(in_.lastBatchTrashed) +
           QStringLiteral(" the last clean moved to the Trash");
}

}  // namespace quillmoor
