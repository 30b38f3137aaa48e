// SPDX-License-Identifier: GPL-3.0-or-later
#include "overview_model.h"

#include <QMetaObject>
#include <QQmlEngine>

#include "app/app_context.h"
#include "app/components/disk/volume_name.h"
#include "app/components/navigation/sections.h"
#include "app/components/tasks/guarded_task.h"
#include "app/components/tasks/session_link.h"
#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "platform/system_info.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

using overview::Moment;

// The length is passed along with the pointer, so the text need not end in a null byte.
QString safetyName(Safety safety) {
    return QString::fromLatin1(toString(safety).data(), qsizetype(toString(safety).size()));
}

// The reader is taken by value, so the coroutine keeps its own copy even if setVolumeReader
// replaces the member meanwhile. The queue is only referenced and must outlive the read.
QCoro::Task<std::optional<std::string>> readVolumeOffMain(DispatchQueue& queue,
                                                          std::function<std::optional<std::string>()> read) {
    co_return co_await offMain(queue, [read] { return read(); });
}

}  // namespace

// The role names given to topFindings_ must stay in the order in which refresh() fills each row's
// values.
OverviewModel::OverviewModel(QObject* parent)
    : QObject(parent),
      volume_(QString::fromLatin1(fallbackVolumeName)),
      topFindings_({"name", "symbol", "safety", "sizeText", "colorValue", "inkLight"}),
      readVolume_([] { return platform::volumeLabel("/"); }) {
    // The name is read once the screen has set its clock and reader (tests) and the first pass ran.
    QMetaObject::invokeMethod(this, &OverviewModel::lookUpVolume, Qt::QueuedConnection);
    // Without a session (before it is loaded) the first scan's card reads zero.
    mark(scanningPart);
}

// Does nothing when takeSession returns false. Otherwise each signal is tied to the parts it can
// affect, and the connections are kept in sessionConnections_, which is handed to takeSession at
// the next change.
void OverviewModel::setSession(QObject* object) {
    if (!takeSession(object, session_, sessionConnections_)) return;
    if (session_) {
        using S = QuillmoorSession;
        // The mask is captured by value, so each connection marks its own parts. No signal works
        // anything out directly.
        const auto on = [this](auto signal, unsigned parts) {
            sessionConnections_ << connect(session_, signal, this, [this, parts] { mark(parts); });
        };
        // The masks follow what refresh() reads. A card that starts using another figure needs
        // that figure's signal to mark it here, or it keeps its old text. A new summary need not
        // name the hero or tidy card, because a change of moment marks them.
        on(&S::summaryChanged, momentPart | diskPart | footerPart);
        on(&S::headlineBytesChanged, momentPart | diskPart | scanningPart | heroPart);
        on(&S::progressChanged, scanningPart);
        on(&S::diskChanged, diskPart | heroPart | tidyPart);
        on(&S::storageChanged, diskPart | appsPart);
        on(&S::findingsChanged, heroPart | tidyPart);
        on(&S::selectionChanged, heroPart);
        on(&S::reviewableBytesChanged, heroPart | tidyPart);
        on(&S::freedTodayChanged, tidyPart);
        on(&S::growthChanged, grewPart);
        on(&S::extrasChanged, filesPart);
        on(&S::appInventoryChanged, appsPart);
        on(&S::appsChanged, appsPart);
        lookUpVolume();  // read on the session's queue
    }
    emit sessionChanged();
    // The first figures are there when the screen first draws.
    dirty_ = allParts;
    // Called directly instead of through mark(), so the figures are current before the setter
    // returns. This also runs for a null session, where the missing summary brings the moment back
    // to scanning.
    refresh();
}

// Only the scanning caption and the footer depend on access, so the other parts stay unmarked.
void OverviewModel::setAccess(int access) {
    if (access == access_) return;
    access_ = access;
    emit accessChanged();
    mark(scanningPart | footerPart);
}

// Any value other than denied or granted becomes unknown. The texts built from this test only for
// denied, so unknown reads like granted.
overview::Access OverviewModel::accessState() const {
    switch (access_) {
        case int(nav::Access::denied):
            return overview::Access::denied;
        case int(nav::Access::granted):
            return overview::Access::granted;
        default:
            return overview::Access::unknown;
    }
}

// Marks add up until a pass handles them; refreshCall_ then runs refresh() once for them all.
void OverviewModel::mark(unsigned parts) {
    dirty_ |= parts;
    refreshCall_.schedule();
}

// The marks may belong only to cards that are not shown. A pass is then still made and counted,
// but the marks stay.
void OverviewModel::flush() {
    if (dirty_) refresh();
}

// Works through the marked parts in a fixed order. The moment comes first, because a change of it
// adds marks that the blocks below test in the same pass. Cancelling the scheduled call keeps a
// direct call from being followed by a second pass for the same marks.
void OverviewModel::refresh() {
    refreshCall_.cancel();
    if (!dirty_) return;
    ++passes_;
    // Stands in for the summary without a session. It has to live as long as the reference below,
    // which the footer reads again at the end.
    const std::optional<ScanSummary> noSummary;
    const auto& summary = session_ ? session_->summary() : noSummary;
    const std::int64_t headline = session_ ? session_->headlineBytes() : 0;
    const DiskInfo disk = session_ ? session_->disk() : DiskInfo{};

    if (dirty_ & momentPart) {
        const Moment moment = overview::momentOf(summary, headline);
        if (moment != moment_) {
            // Cards that come on screen show what is current.
            dirty_ |= scanningPart | heroPart | tidyPart | diskPart;
            // Leaving the tidy card forgets the figure it last showed, so its next appearance
            // starts afresh instead of counting the difference as a bounce.
            if (moment_ == Moment::tidy) shownFreed_.reset();
            moment_ = moment;
            emit momentChanged();
        }
    }

    if (dirty_ & diskPart) {
        // Without a QML engine or an app context the system name is left as it was.
        if (auto* engine = qmlEngine(this); const AppContext* context = engine ? AppContext::of(engine) : nullptr)
            disk_.setSystemName(context->systemName());
        disk_.setDisk(disk);
        // While the first scan runs the card shows used and free only.
        disk_.setStorage(session_ && moment_ != Moment::scanning ? session_->storage() : std::nullopt);
    }

    // Unlike the hero and tidy blocks this one needs no session: progress and headline then count
    // as zero.
    if ((dirty_ & scanningPart) && moment_ == Moment::scanning) {
        const ScanProgress progress = session_ ? session_->progress() : ScanProgress{};
        ScanningTexts s{accessState() == overview::Access::denied
                            ? QStringLiteral("Scanning what Quillmoor can see")
                            : QStringLiteral("Looking for space you can get back…"),
                        formatBytes(headline), formatCount(progress.files) + QStringLiteral(" files checked"),
                        formatBytes(progress.bytes) + QStringLiteral(" so far")};
        if (s != scanning_) {
            scanning_ = std::move(s);
            emit scanningChanged();
        }
        dirty_ &= ~unsigned(scanningPart);
    }

    if ((dirty_ & heroPart) && moment_ == Moment::ready && session_) {
        const auto& findings = session_->findings();
        const auto stats = FindingStats::all(findings, *session_->selectionTally());
        QList<KeyedListModel::Row> rows;
        for (const Finding* finding : overview::topFindings(findings, stats)) {
            // The lookup cannot throw, because topFindings skips findings that have no entry in
            // stats.
            const FindingStats& f = stats.at(finding->id());
            rows.append(
                {keyText(finding->id()),
                 {displayText(finding->rule.name), keyText(finding->rule.symbol), safetyName(finding->rule.safety),
                  formatBytes(f.selectedBytes), uint(f.color), uint(f.inkLight)}});
        }
        // The list is updated apart from heroChanged, since its rows can change while the three
        // texts stay equal.
        topFindings_.setRows(std::move(rows));
        HeroTexts h{formatBytes(headline), overview::heroSubline(disk, headline, session_->reviewableBytes()),
                    overview::seeAllText(findings.size())};
        if (h != hero_) {
            hero_ = std::move(h);
            emit heroChanged();
        }
        dirty_ &= ~unsigned(heroPart);
    }

    if ((dirty_ & tidyPart) && moment_ == Moment::tidy && session_) {
        const std::int64_t freed = session_->freedToday();
        // What Cleanup's Review filter lists: never a safe finding left unticked.
        const auto& findings = session_->findings();
        const std::int64_t reviewable = FindingStats::listedBytes(
            findings, FindingStats::all(findings, *session_->selectionTally()), Safety::review);
        TidyTexts t;
        t.freed = freed >= 1 ? formatBytes(freed) : QString();
        t.fraction = overview::freeFraction(disk.available, disk.total);
        t.freeNow = formatBytes(disk.available) + QStringLiteral(" free now · ") +
                    QString::number(overview::freePercent(disk.available, disk.total)) + QLatin1Char('%');
        t.was =
            freed >= 1 ? QStringLiteral("was ") + formatBytes(overview::freeBefore(disk.available, freed)) : QString();
        t.review = reviewable >= 1 ? formatBytes(reviewable) : QString();
        t.names = reviewable >= 1 ? overview::reviewNames(findings) : QString();
        // The first figure after the card appears is only recorded. If it is 2 GB and a later pass
        // finds 5 GB, that pass counts one bounce.
        const bool bounce = shownFreed_ && *shownFreed_ != freed;
        shownFreed_ = freed;
        if (bounce) ++bounces_;
        // A bounce is announced even when the texts are equal, because the bounces property shares
        // this signal and two different byte counts can format alike.
        if (t != tidy_ || bounce) {
            tidy_ = std::move(t);
            emit tidyChanged();
        }
        dirty_ &= ~unsigned(tidyPart);
    }

    // The tiles do not depend on the moment, so their marks are always used up in this pass. No
    // session gives the same waiting tile as no growth figure.
    if (dirty_ & grewPart) grewTile_.setTile(overview::growthTile(session_ ? session_->growth() : std::nullopt));
    if (dirty_ & filesPart) {
        const auto extras = session_ ? session_->extras() : nullptr;
        filesTile_.setTile(overview::filesTile(extras ? extras->topFiles : std::vector<BigFile>{}));
    }
    if (dirty_ & appsPart) {
        appsTile_.setTile(session_ ? overview::appsTile(session_->appInventory(), session_->apps(),
                                                        session_->storage().has_value(), now_())
                                   : overview::appsTile({}, {}, false, now_()));
    }

    if (dirty_ & footerPart) {
        FooterTexts f{overview::footerText(accessState(), summary), accessState() != overview::Access::denied};
        if (f != footer_) {
            footer_ = std::move(f);
            emit footerChanged();
        }
    }

    // Cards not shown keep their marks until they show.
    dirty_ &= scanningPart | heroPart | tidyPart;
}

void OverviewModel::lookUpVolume() {
    if (!session_) return;  // looked up again when a session comes
    // A missing or empty name gives way to the fallback. The constructor's queued call and each
    // new session can both start a read, and the comparison keeps a repeated answer from
    // signalling.
    whenAlive(this, readVolumeOffMain(session_->measureQueue(), readVolume_), [this](std::optional<std::string> name) {
        const QString volume = name && !name->empty() ? displayText(*name) : QString::fromLatin1(fallbackVolumeName);
        if (volume == volume_) return;
        volume_ = volume;
        emit volumeChanged();
    });
}

}  // namespace quillmoor
