// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/shell_model.h"

#include <QVariantMap>

#include "app/components/tasks/guarded_task.h"
#include "app/components/tasks/session_link.h"
#include "support/log.h"

namespace quillmoor {

using shell::PhaseKind;
using shell::Section;

// Joins the session, the alert router, the screens' Navigation and two timers into the state the
// main window's QML binds to. Setters and slots store a change and then emit the signals whose
// properties derive from it, while the getters compute badges and texts on demand through the free
// functions in the shell namespace. Phase changes arrive in onPhaseChanged, which hands a clean's
// report to setToast, and setToast starts and stops the toast's timer. A followed alert goes
// through setSection like a click does, so both obey the same section rules.
ShellModel::ShellModel(QObject* parent) : QObject(parent) {
    // A named child, so that a test drives the toast's time instead of racing the clock.
    toastTimer_.setParent(this);
    toastTimer_.setObjectName(QStringLiteral("toastTimer"));
    toastTimer_.setInterval(toastTickMs);
    connect(&toastTimer_, &QTimer::timeout, this, &ShellModel::tickToast);
    minuteTimer_.setSingleShot(true);
    // A coarse timer may fire a few seconds off the boundary it was armed for.
    minuteTimer_.setTimerType(Qt::PreciseTimer);
    connect(&minuteTimer_, &QTimer::timeout, this, &ShellModel::tickMinute);
    // The screens' door: what they ask comes here, what they show follows this model.
    connect(&navigation_, &Navigation::sectionRequested, this, &ShellModel::setSection);
    // Dismissing the card makes a round trip: the flag is stored here, accessChanged fires, and
    // the connection below tells Navigation to hide the card.
    connect(&navigation_, &Navigation::accessCardDismissed, this, [this] { setAccessCardDismissed(true); });
    connect(&navigation_, &Navigation::leftoverFocusChanged, this, &ShellModel::leftoverFocusChanged);
    // This signal also fires on a new session, phase or clock, so Navigation is ticked then too
    // and not only on the minute.
    connect(this, &ShellModel::lastScanTextChanged, &navigation_, &Navigation::tickMinute);
    connect(this, &ShellModel::accessChanged, &navigation_,
            [this] { navigation_.setAccess(access_.access, access_.showsCard()); });
}

QObject* ShellModel::session() const {
    return session_.data();
}

void ShellModel::setSession(QObject* object) {
    // The cast yields null for an object of another type, so after the warning it is handled like
    // a null session.
    auto* session = qobject_cast<QuillmoorSession*>(object);
    if (object && !session) qCWarning(logApp) << "The main window was given something that is not a session";
    if (!takeSession(session, session_, sessionConnections_)) return;
    if (session) {
        for (auto signal :
             {&QuillmoorSession::headlineBytesChanged, &QuillmoorSession::storageChanged,
              &QuillmoorSession::diskChanged, &QuillmoorSession::appsChanged, &QuillmoorSession::lastBatchChanged,
              &QuillmoorSession::lastBatchTrashedBytesChanged, &QuillmoorSession::actionsRunningChanged}) {
            // toastChanged goes out with changed because toastCanUndo reads the last batch, its
            // trashed bytes and the running actions from the session.
            sessionConnections_ << connect(session, signal, this, [this] {
                emit changed();
                emit toastChanged();
            });
        }
        sessionConnections_ << connect(session, &QuillmoorSession::lastScannedChanged, this,
                                       &ShellModel::lastScanTextChanged);
        sessionConnections_ << connect(session, &QuillmoorSession::phaseChanged, this, &ShellModel::onPhaseChanged);
        sessionConnections_ << connect(session, &QObject::destroyed, this, [this] { setSession(nullptr); });
        armMinute();
        refreshDisk();
        // A session can arrive with a finished clean while another section is selected; the rule
        // for leaving Cleanup is applied to it here as well.
        dismissDoneOffCleanup();
    } else {
        // armMinute does nothing without a session, so a timer armed earlier has to be stopped
        // here or it would still fire once.
        minuteTimer_.stop();
    }
    emit sessionChanged();
    emit changed();
    emit lastScanTextChanged();
    emit toastChanged();
}

void ShellModel::setFailure(const QString& failure) {
    if (failure == failure_) return;
    failure_ = failure;
    emit sessionChanged();
}

void ShellModel::setSection(int section) {
    // The number comes from QML or another caller as a plain int; it is checked before the cast
    // because the title and symbol lookups index a table with it.
    if (section < 0 || section >= shell::sectionCount) {
        qCWarning(logApp) << "No section" << section << "in the main window";
        return;
    }
    const auto next = static_cast<Section>(section);
    if (next == section_) return;
    // The new section must be stored first: dismissDoneOffCleanup reads section_ to decide whether
    // Cleanup has been left.
    section_ = next;
    dismissDoneOffCleanup();
    if (next == Section::overview || next == Section::storage) refreshDisk();
    emit sectionChanged();
    // toastShown depends on the section, since a toast hidden on Cleanup may appear on the next
    // one.
    emit toastChanged();
}

QVariantList ShellModel::sections() const {
    QVariantList list;
    for (int i = 0; i < shell::sectionCount; ++i) {
        const auto s = static_cast<Section>(i);
        list << QVariantMap{{QStringLiteral("id"), i},
                            {QStringLiteral("title"), shell::sectionTitle(s)},
                            {QStringLiteral("symbol"), shell::sectionSymbol(s)}};
    }
    return list;
}

PhaseKind ShellModel::phaseKind() const {
    // No session counts as scanning, which keeps canScanAgain false and shows no finished state.
    return session_ ? session_->phase().kind : PhaseKind::scanning;
}

QString ShellModel::cleanupBadge() const {
    return session_ ? shell::cleanupBadge(session_->headlineBytes(), phaseKind()) : QString();
}
QString ShellModel::storageBadge() const {
    return session_ ? shell::storageBadge(session_->storage(), session_->disk()) : QString();
}
QString ShellModel::appsBadge() const {
    return session_ ? shell::appsBadge(session_->apps().size()) : QString();
}
QString ShellModel::lastScanText() const {
    return session_ ? shell::lastScanText(phaseKind(), session_->lastScanned(), now_()) : QString();
}
bool ShellModel::canScanAgain() const {
    return session_ && phaseKind() == PhaseKind::ready;
}

QObject* ShellModel::router() const {
    return router_.data();
}

void ShellModel::setRouter(QObject* object) {
    auto* router = qobject_cast<AlertRouter*>(object);
    if (object && !router) qCWarning(logApp) << "The main window was given something that is not an alert router";
    if (router == router_) return;
    if (router_) disconnect(router_, nullptr, this, nullptr);
    router_ = router;
    if (router_) connect(router_, &AlertRouter::pendingChanged, this, &ShellModel::followAlert);
    emit routerChanged();
    // The router keeps a destination until the shell shows it, also one set before the shell was up.
    followAlert();
}

void ShellModel::followAlert() {
    if (!router_ || !router_->pending()) return;
    const auto destination = *router_->pending();
    // The destination is copied above and cleared before it is acted on. Should clearing raise
    // pendingChanged, the nested call finds nothing pending and returns at once, so a destination
    // is followed one time.
    router_->setPending(std::nullopt);
    const bool checking = session_ && session_->checkingApps();
    const auto leftovers = session_ && destination.kind == AlertRouter::Destination::Kind::leftovers
                               ? session_->leftovers()
                               : std::nullopt;
    const auto step = shell::followAlert(destination, session_ != nullptr, checking, leftovers, now_());
    setSection(static_cast<int>(step.section));
    // Set apart from the section, so an alert for another app still moves the focus when Apps is
    // already selected.
    if (step.focus) navigation_.setLeftoverFocus(step.focus);
    if (step.rescan && session_) session_->startRescan(QualityOfService::userInitiated);
}

// The one place that writes access_. The setters edit a copy and pass it here, so accessChanged
// fires once for a real change and not at all for an equal value.
void ShellModel::setAccessFlags(shell::AccessFlags flags) {
    if (flags == access_) return;
    access_ = flags;
    emit accessChanged();
}

void ShellModel::setAccess(int access) {
    if (access < AccessUnknown || access > AccessGranted) {
        qCWarning(logApp) << "No access state" << access;
        return;
    }
    auto flags = access_;
    flags.access = static_cast<shell::Access>(access);
    setAccessFlags(flags);
}

void ShellModel::setForceAccessBanner(bool forced) {
    auto flags = access_;
    flags.forced = forced;
    if (forced) flags.cardDismissed = false;
    setAccessFlags(flags);
}

void ShellModel::setAccessCardDismissed(bool dismissed) {
    auto flags = access_;
    flags.cardDismissed = dismissed;
    setAccessFlags(flags);
}

void ShellModel::openAccessReminder() {
    // The card is restored before the section changes, so it is already there when the overview
    // shows. The request signal below is emitted even if neither of the two changed.
    setAccessCardDismissed(false);
    setSection(static_cast<int>(Section::overview));
    emit accessCardRequested();
}

bool ShellModel::toastShown() const {
    if (!toast_ || !session_) return false;
    // The Cleanup screen shows a finished clean itself.
    return !(section_ == Section::cleanup && phaseKind() == PhaseKind::done);
}
QString ShellModel::toastText() const {
    return toast_ ? shell::toastText(*toast_) : QString();
}
bool ShellModel::toastCanUndo() const {
    return toast_ && session_ &&
           shell::toastCanUndo(*toast_, session_->lastBatch(), session_->lastBatchTrashedBytes(), phaseKind(),
                               session_->actionsRunning());
}
QString ShellModel::toastKey() const {
    return toast_ ? toast_->batch.toString() + (toast_->undone ? QStringLiteral("/undone") : QString()) : QString();
}

void ShellModel::setClock(std::function<Date()> now) {
    now_ = std::move(now);
    // The running timer was set from the former clock's minute, so it is armed again from the new
    // one.
    armMinute();
    emit lastScanTextChanged();
}

void ShellModel::scanAgain() {
    if (!canScanAgain()) return;
    session_->startRescan(QualityOfService::userInitiated);
}

void ShellModel::undo() {
    if (!toastCanUndo()) return;
    whenAlive(this, session_->undo(), [this](const RestoreReport& report) {
        if (!toast_) return;  // dismissed meanwhile: the result is dropped
        // A changed copy goes through setToast, which sees the difference, restarts the visible
        // time for the undo text and notifies.
        auto next = *toast_;
        next.undone = shell::undoText(report);
        setToast(next);
    });
}

void ShellModel::dismissToast() {
    setToast(std::nullopt);
}

void ShellModel::tickToast() {
    if (!toast_) return;
    // Only time on screen counts: a toast kept hidden behind a clean's result on Cleanup starts
    // its count afresh when it shows on another section.
    if (!toastShown()) {
        toastCounted_ = 0;
        return;
    }
    // A pause keeps the count, unlike hiding above: hovered after 10 ticks, the toast still needs
    // 14 more once the pointer leaves.
    if (!windowActive_ || toastHovering_) return;
    // 24 ticks of 250 ms make 6 seconds of counted time.
    if (++toastCounted_ >= toastTicks) dismissToast();
}

void ShellModel::tickMinute() {
    emit lastScanTextChanged();
    armMinute();
}

void ShellModel::armMinute() {
    if (!session_) return;
    // Armed afresh for each boundary, so the label never drifts from the clock's minutes.
    minuteTimer_.start(shell::msUntilNextMinute(now_()));
}

void ShellModel::onPhaseChanged(const QuillmoorSession::Phase& previous) {
    const auto& phase = session_->phase();
    if (phase.is(PhaseKind::done)) {
        // The report is read before dismissDoneOffCleanup below, which may end the phase that
        // carries it. A clean of 0 bytes gives no toast and leaves an earlier one standing.
        if (auto toast = shell::toastFor(phase.report)) setToast(toast);
    } else if (previous.is(PhaseKind::done) && section_ == Section::cleanup) {
        setToast(std::nullopt);
    }
    dismissDoneOffCleanup();
    emit changed();
    emit lastScanTextChanged();
    emit toastChanged();
}

void ShellModel::dismissDoneOffCleanup() {
    if (session_ && section_ != Section::cleanup && session_->phase().is(PhaseKind::done)) session_->dismissDone();
}

void ShellModel::refreshDisk() {
    if (session_) whenAlive(this, session_->refreshDisk(), [] {});
}

void ShellModel::setToast(std::optional<shell::ToastModel> toast) {
    // Setting an equal model neither restarts the count nor emits, so repeated calls can't prolong
    // a toast.
    if (toast == toast_) return;
    toast_ = std::move(toast);
    // A new model starts the visible time afresh.
    toastCounted_ = 0;
    if (toast_) {
        toastTimer_.start();
    } else {
        toastTimer_.stop();
    }
    emit toastChanged();
}

}  // namespace quillmoor
