// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/app_context.h"
#include "app/components/files/reveal_notice.h"
#include "app/mascot/mascot_view_model.h"
#include "app/shell/announcement.h"
#include "app/shell/shell_model.h"
#include "app/shell/shell_rules.h"
#include "app/views/cleanup/cleanup_model.h"
#include "core/session/quillmoor_session.h"
#include "platform/user_defaults.h"
#include "qml_harness.h"
#include "settled.h"
#include "shown_while_gone.h"
#include "test_session.h"

namespace quillmoor {
// Puts the session in a phase directly, as the engine would at the end of a scan or a clean.
class SessionTestAccess {
public:
    static void setPhase(QuillmoorSession& s, QuillmoorSession::Phase phase) { s.setPhase(std::move(phase)); }
};
}  // namespace quillmoor

using namespace quillmoor;
using quillmoor::shell::PhaseKind;
using quillmoor::shell::Section;
using quillmoor::testing::QmlHarness;
using Phase = QuillmoorSession::Phase;

namespace {

constexpr std::int64_t gb = 1'000'000'000;

std::unique_ptr<QuillmoorSession> makeSession(Date* clock) {
    QuillmoorSession::Deps deps;
    deps.home = "/nonexistent-home";
    deps.defaults = platform::UserDefaults::inMemory();
    deps.disk = [] { return DiskInfo{500 * gb, 200 * gb}; };
    deps.now = [clock] { return *clock; };
    return std::make_unique<QuillmoorSession>(std::move(deps));
}

CleanReport report(std::int64_t deleted, std::int64_t trashed, std::int64_t emptied = 0) {
    CleanReport r(QUuid::createUuid());
    r.deletedBytes = deleted;
    r.trashedBytes = trashed;
    r.emptiedBytes = emptied;
    return r;
}

// No file manager and nothing that opens folders: every reveal fails, at once or, while `held`,
// once `release` is called.
class NoFileManager : public platform::FileManager {
    Q_OBJECT
public:
    bool held = false;
    QCoro::Task<Shown> reveal(std::vector<std::string>) override {
        if (held) co_await qCoro(this, &NoFileManager::released);
        co_return Shown::failed;
    }
    void release() { emit released(); }

signals:
    void released();
};

// What the toast raised to assistive technologies while it lives: the accessible name of each alert
// on the capsule, read through its accessibility interface as the alert was raised. The offscreen
// platform has no accessibility layer to switch on, so the alerts are heard where they are posted.
class ToastAlerts {
public:
    ToastAlerts() {
        heard().clear();
        Announcement::setListener(&ToastAlerts::hear);
    }
    ~ToastAlerts() {
        Announcement::setListener(nullptr);
        heard().clear();
    }
    ToastAlerts(const ToastAlerts&) = delete;
    ToastAlerts& operator=(const ToastAlerts&) = delete;
    QStringList names() const { return heard(); }

private:
    static QStringList& heard() {
        static QStringList names;
        return names;
    }
    static void hear(QAccessibleEvent* event) {
        if (event->type() != QAccessible::Alert || !event->object() ||
            event->object()->objectName() != QLatin1String("cleanToast"))
            return;
        QAccessibleInterface* capsule = QAccessible::queryAccessibleInterface(event->object());
        if (capsule && capsule->role() == QAccessible::AlertMessage) heard() << capsule->text(QAccessible::Name);
    }
};

// A strip called `name` drawn with `text` whole inside it and inside the window.
bool drawnWith(QmlHarness& h, const char* name, const QString& text) {
    const auto scene = [](QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (QQuickItem* strip : QmlHarness::findAllNow(h.root(), name)) {
        QQuickItem* sentence = QmlHarness::findAllNow(strip, "outcomeText").value(0);
        if (strip->height() < 1 || !sentence || sentence->property("text").toString() != text) continue;
        const QRectF drawn = scene(sentence);
        if (drawn.height() > 0 && scene(strip).contains(drawn) &&
            QRectF(0, 0, h.view().width(), h.view().height()).contains(drawn))
            return true;
    }
    return false;
}

// The toast goes after six seconds of its own ticks, which a busy machine can spend between two
// steps of a test: its timer then ticks once an hour, and only the test moves its time on.
void holdToast(ShellModel* model) {
    auto* timer = model->findChild<QTimer*>(QStringLiteral("toastTimer"));
    QVERIFY(timer);
    timer->setInterval(std::chrono::hours(1));
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void sectionsInOrder() {
        const QStringList titles = {"Overview",    "Cleanup",    "Storage",     "Apps",
                                    "Large files", "Duplicates", "Explore disk"};
        ShellModel model;
        const auto sections = model.sections();
        QCOMPARE(sections.size(), titles.size());
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(sections[i].toMap().value("title").toString(), titles[i]);
            QVERIFY(!sections[i].toMap().value("symbol").toString().isEmpty());
        }
        model.setSection(99);  // ignored, logged
        QCOMPARE(model.section(), 0);
    }

    void badges_data() {
        QTest::addColumn<qint64>("headline");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("badge");
        QTest::newRow("scanning, nothing picked") << qint64(0) << int(PhaseKind::scanning) << QString();
        QTest::newRow("ready, nothing picked") << qint64(0) << int(PhaseKind::ready) << QString("\u2713");
        QTest::newRow("confirming") << qint64(0) << int(PhaseKind::confirming) << QString("\u2713");
        QTest::newRow("cleaning") << qint64(0) << int(PhaseKind::cleaning) << QString("\u2713");
        QTest::newRow("done") << qint64(0) << int(PhaseKind::done) << QString("\u2713");
        QTest::newRow("one byte, scanning") << qint64(1) << int(PhaseKind::scanning) << QString("1 byte");
        QTest::newRow("1.5 GB") << qint64(1'500'000'000) << int(PhaseKind::ready) << QString("1.5 GB");
    }
    void badges() {
        QFETCH(qint64, headline);
        QFETCH(int, phase);
        QFETCH(QString, badge);
        QCOMPARE(shell::cleanupBadge(headline, static_cast<PhaseKind>(phase)), badge);
    }

    void storageAndAppsBadges() {
        QCOMPARE(shell::storageBadge(std::nullopt, DiskInfo{100, 100}), QString());
        QCOMPARE(shell::storageBadge(std::nullopt, DiskInfo{500 * gb, 200 * gb}), QString("300 GB"));
        StorageSnapshot snapshot;
        snapshot.used = 42 * gb;
        QCOMPARE(shell::storageBadge(snapshot, DiskInfo{500 * gb, 200 * gb}), QString("42 GB"));
        QCOMPARE(shell::appsBadge(0), QString());
        QCOMPARE(shell::appsBadge(12), QString("12"));
        QCOMPARE(shell::appsBadge(1234), QString("1234"));
    }

    void lastScanTexts() {
        const Date now = Date::fromUnix(1'700'000'000);
        QCOMPARE(shell::lastScanText(PhaseKind::scanning, now, now), QString("Scanning\u2026"));
        QCOMPARE(shell::lastScanText(PhaseKind::ready, std::nullopt, now), QString());
        QCOMPARE(shell::lastScanText(PhaseKind::ready, now.adding(-59), now), QString("Last scan just now"));
        QCOMPARE(shell::lastScanText(PhaseKind::done, now.adding(30), now), QString("Last scan just now"));
        QCOMPARE(shell::lastScanText(PhaseKind::ready, now.adding(-60), now), QString("Last scan 1 min. ago"));
        QCOMPARE(shell::lastScanText(PhaseKind::ready, now.adding(-7200), now), QString("Last scan 2 hr. ago"));
        // Each tick waits for the next boundary, wherever in the minute it fires.
        QCOMPARE(shell::msUntilNextMinute(Date::fromUnix(1'699'999'980 + 40)), 20'000);  // 40 s into its minute
        QCOMPARE(shell::msUntilNextMinute(Date::fromUnix(1'699'999'980 + 40.25)), 19'750);
        QCOMPARE(shell::msUntilNextMinute(Date::fromUnix(1'699'999'980)), 60'000);  // on a boundary
    }

    void toastTexts() {
        const auto only = [](std::int64_t d, std::int64_t t, std::int64_t e) {
            return shell::toastText(*shell::toastFor(report(d, t, e)));
        };
        QVERIFY(!shell::toastFor(report(0, 0, 0)));
        QCOMPARE(only(2 * gb, 0, 0), QString("Freed 2 GB"));
        QCOMPARE(only(0, 0, 3 * gb), QString("Freed 3 GB"));
        QCOMPARE(only(0, gb, 0), QString("Moved 1 GB to the Trash · Empty Trash to free it"));
        QCOMPARE(only(gb, 2 * gb, 0), QString("Freed 1 GB · 2 GB moved to Trash"));

        RestoreReport r;
        QCOMPARE(shell::undoText(r), QString("Put 0 items back where they were"));
        r.restored.resize(1);
        QCOMPARE(shell::undoText(r), QString("Put 1 item back where it was"));
        r.restored.resize(3);
        QCOMPARE(shell::undoText(r), QString("Put 3 items back where they were"));
        r.skipped["/a"] = {};
        QCOMPARE(shell::undoText(r), QString("Some items couldn't be put back"));
    }

    // Which access hints show, over every access state with the banner forced or not and the
    // overview's card dismissed or not.
    void accessHints() {
        using shell::Access;
        struct Case {
            Access access;
            bool forced, dismissed;
            bool card, reminder, banner;
        };
        const Case cases[] = {
            {Access::unknown, false, false, false, false, false}, {Access::unknown, false, true, false, false, false},
            {Access::granted, false, false, false, false, false}, {Access::granted, false, true, false, false, false},
            {Access::denied, false, false, true, false, true},    {Access::denied, false, true, false, true, true},
            {Access::granted, true, false, true, false, true},    {Access::unknown, true, true, false, true, true},
        };
        for (const auto& c : cases) {
            const shell::AccessFlags flags{c.access, c.forced, c.dismissed};
            QCOMPARE(flags.showsCard(), c.card);
            QCOMPARE(flags.showsReminder(), c.reminder);
            QCOMPARE(flags.showsBanner(), c.banner);
            QVERIFY(!(flags.showsCard() && flags.showsReminder()));
        }

        // Forcing the banner, even again, brings a dismissed card back; the reminder's click does too.
        ShellModel model;
        QSignalSpy changed(&model, &ShellModel::accessChanged);
        model.setAccess(ShellModel::AccessGranted);
        model.setForceAccessBanner(true);
        model.setAccessCardDismissed(true);
        QVERIFY(model.accessReminder() && !model.accessCard());
        model.setForceAccessBanner(true);
        QVERIFY(model.accessCard() && !model.accessReminder());
        model.setAccessCardDismissed(true);
        model.setSection(int(Section::apps));
        model.openAccessReminder();
        QVERIFY(model.accessCard() && !model.accessReminder());
        QCOMPARE(model.section(), int(Section::overview));
        const int before = changed.count();
        model.setAccess(ShellModel::AccessGranted);  // the same value again: nobody is told
        QCOMPARE(changed.count(), before);
    }

    // Where each destination of a notification leads.
    void alertDestinations() {
        using Destination = AlertRouter::Destination;
        const Date now = Date::fromUnix(1'700'000'000);
        std::vector<LeftoverGroup> listed(1);
        listed[0].id = "Org.Example.Listed";
        const std::optional<std::vector<LeftoverGroup>> groups = listed;
        const auto focus = [](const char* id, Date asked) { return shell::LeftoverFocus{QString(id), asked}; };

        QCOMPARE(shell::followAlert(Destination::overview(), true, false, groups, now),
                 (shell::AlertStep{Section::overview, std::nullopt, false}));
        QCOMPARE(shell::followAlert(Destination::cleanup(), false, false, std::nullopt, now),
                 (shell::AlertStep{Section::cleanup, std::nullopt, false}));
        // Listed, ignoring case: no rescan.
        QCOMPARE(shell::followAlert(Destination::leftovers("org.example.listed"), true, false, groups, now),
                 (shell::AlertStep{Section::apps, focus("org.example.listed", now), false}));
        // Not listed, or no inventory yet: the leftovers are computed afresh.
        QCOMPARE(shell::followAlert(Destination::leftovers("org.example.Gone"), true, false, groups, now),
                 (shell::AlertStep{Section::apps, focus("org.example.Gone", now), true}));
        QCOMPARE(shell::followAlert(Destination::leftovers("org.example.Gone"), true, false, std::nullopt, now),
                 (shell::AlertStep{Section::apps, focus("org.example.Gone", now), true}));
        // The check of installed apps runs, or there is no session: it settles the request.
        QCOMPARE(shell::followAlert(Destination::leftovers("org.example.Gone"), true, true, groups, now),
                 (shell::AlertStep{Section::apps, focus("org.example.Gone", shell::distantPast), false}));
        QCOMPARE(shell::followAlert(Destination::leftovers("org.example.Gone"), false, false, std::nullopt, now),
                 (shell::AlertStep{Section::apps, focus("org.example.Gone", shell::distantPast), false}));

        // The model follows a pending destination at once and clears it.
        AlertRouter router;
        router.setPending(Destination::leftovers("org.example.Gone"));
        ShellModel model;
        model.setRouter(&router);
        QVERIFY(!router.pending());
        QCOMPARE(model.section(), int(Section::apps));
        QCOMPARE(model.leftoverFocusID(), QString("org.example.Gone"));
        QVERIFY(model.leftoverFocus()->asked == shell::distantPast);
        router.setPending(Destination::cleanup());
        QCOMPARE(model.section(), int(Section::cleanup));
        QVERIFY(!router.pending());
    }

    void undoOfferedOnlyWhenIdle() {
        const auto model = *shell::toastFor(report(0, gb));
        const auto other = QUuid::createUuid();
        QVERIFY(shell::toastCanUndo(model, model.batch, 1, PhaseKind::ready, 0));
        QVERIFY(shell::toastCanUndo(model, model.batch, 1, PhaseKind::done, 0));
        QVERIFY(!shell::toastCanUndo(model, other, 1, PhaseKind::ready, 0));
        QVERIFY(!shell::toastCanUndo(model, std::nullopt, 1, PhaseKind::ready, 0));
        QVERIFY(!shell::toastCanUndo(model, model.batch, 0, PhaseKind::ready, 0));
        QVERIFY(!shell::toastCanUndo(model, model.batch, 1, PhaseKind::confirming, 0));
        QVERIFY(!shell::toastCanUndo(model, model.batch, 1, PhaseKind::cleaning, 0));
        QVERIFY(!shell::toastCanUndo(model, model.batch, 1, PhaseKind::ready, 1));  // an action runs
    }

    // A session destroyed under the window is told as gone, once.
    void aDestroyedSessionIsToldAsGone() {
        Date clock = Date::fromUnix(1'700'000'000);
        auto session = makeSession(&clock);
        ShellModel model;
        model.setSession(session.get());
        QVERIFY(model.hasSession());
        QSignalSpy told(&model, &ShellModel::sessionChanged);
        session.reset();
        QCOMPARE(told.count(), 1);
        QVERIFY(!model.hasSession());
        QVERIFY(!model.session());
        model.setSession(nullptr);  // none again: nothing more is told
        QCOMPARE(told.count(), 1);
    }

    // Where a clean ends decides whether the session stays done and where the toast shows.
    void sectionRules() {
        Date clock = Date::fromUnix(1'700'000'000);
        auto session = makeSession(&clock);
        ShellModel model;
        model.setSession(session.get());
        SessionTestAccess::setPhase(*session, Phase::ready());

        // Ends on Overview: the session is ready at once and the toast shows.
        SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
        QVERIFY(session->phase().is(PhaseKind::ready));
        QVERIFY(model.toastShown());
        QCOMPARE(model.toastText(), QString("Freed 1 GB"));

        // A clean of nothing sets no toast, and still leaves done.
        model.dismissToast();
        SessionTestAccess::setPhase(*session, Phase::done(report(0, 0)));
        QVERIFY(session->phase().is(PhaseKind::ready));
        QVERIFY(!model.toast());

        // On Cleanup: the screen shows the result; the toast is kept but hidden.
        model.setSection(int(Section::cleanup));
        SessionTestAccess::setPhase(*session, Phase::done(report(0, gb)));
        QVERIFY(session->phase().is(PhaseKind::done));
        QVERIFY(model.toast());
        QVERIFY(!model.toastShown());
        // Leaving Cleanup ends done and shows the toast on the new section.
        model.setSection(int(Section::storage));
        QVERIFY(session->phase().is(PhaseKind::ready));
        QVERIFY(model.toastShown());

        // Dismissing the result on Cleanup clears the toast.
        model.setSection(int(Section::cleanup));
        SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
        QVERIFY(model.toast());
        session->dismissDone();
        QVERIFY(!model.toast());

        // Badges and Scan Again follow the phase; without a session there are none.
        QCOMPARE(model.cleanupBadge(), QString("\u2713"));
        QVERIFY(model.canScanAgain());
        SessionTestAccess::setPhase(*session, Phase::scanning());
        QCOMPARE(model.cleanupBadge(), QString());
        QCOMPARE(model.lastScanText(), QString("Scanning\u2026"));
        QVERIFY(!model.canScanAgain());
        settle();
        session.reset();
        QVERIFY(!model.hasSession());
        QCOMPARE(model.storageBadge(), QString());
    }

    // Visible, unhovered, active time only; a new model starts again from zero.
    void toastTimer() {
        Date clock = Date::fromUnix(1'700'000'000);
        auto session = makeSession(&clock);
        ShellModel model;
        model.setSession(session.get());
        SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
        for (int i = 0; i < 10; ++i) model.tickToast();
        model.setProperty("toastHovering", true);
        for (int i = 0; i < 100; ++i) model.tickToast();
        model.setProperty("toastHovering", false);
        model.setProperty("windowActive", false);
        for (int i = 0; i < 100; ++i) model.tickToast();
        model.setProperty("windowActive", true);
        QCOMPARE(model.toastCounted(), 10);
        for (int i = 0; i < 13; ++i) model.tickToast();
        QVERIFY(model.toast());
        // A second clean replaces the model and restarts the count.
        SessionTestAccess::setPhase(*session, Phase::done(report(2 * gb, 0)));
        QCOMPARE(model.toastCounted(), 0);
        for (int i = 0; i < 23; ++i) model.tickToast();
        QVERIFY(model.toast());
        model.tickToast();
        QVERIFY(!model.toast());

        // A clean that ends on Cleanup: its result shows there and the hidden toast counts nothing,
        // so leaving after a while still shows it for the full time.
        model.setSection(int(Section::cleanup));
        SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
        QVERIFY(model.toast() && !model.toastShown());
        for (int i = 0; i < 100; ++i) model.tickToast();
        QVERIFY(model.toast());
        model.setSection(int(Section::overview));
        QVERIFY(model.toastShown());
        for (int i = 0; i < 23; ++i) model.tickToast();
        QVERIFY(model.toast());
        model.tickToast();
        QVERIFY(!model.toast());
        settle();
    }

    void minuteTimerArmedToTheBoundary() {
        Date clock = Date::fromUnix(1'699'999'980 + 45);  // 45 s into the minute
        auto session = makeSession(&clock);
        ShellModel model;
        model.setClock([&clock] { return clock; });
        model.setSession(session.get());
        QVERIFY(model.msToNextMinute() <= 15'000 && model.msToNextMinute() > 14'000);
        clock = Date::fromUnix(1'699'999'980 + 61);  // a late tick
        model.tickMinute();
        QVERIFY(model.msToNextMinute() <= 59'000 && model.msToNextMinute() > 58'000);
        settle();
    }

    // A reveal that nothing could show is drawn in the strip of each screen that offers Reveal,
    // bound to its view model's notice (told where it was asked, never by the window), naming the
    // item as the user sees it, from the first press after the screen opens, whatever that screen
    // shows at the time.
    void aFailedRevealIsDrawnOnEveryScreen() {
        Date clock = Date::fromUnix(1'700'000'000);
        QmlHarness h;
        auto files = std::make_unique<NoFileManager>();
        NoFileManager* nowhere = files.get();
        h.context().setFileManager(std::move(files));
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 900; height: 600 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        QVERIFY(model);
        auto session = makeSession(&clock);
        SessionTestAccess::setPhase(*session, Phase::ready());
        model->setSession(session.get());
        const std::pair<Section, const char*> cases[] = {
            {Section::cleanup, "cleanupRevealStrip"},       {Section::apps, "appsRevealStrip"},
            {Section::largeFiles, "largeFilesRevealStrip"}, {Section::duplicates, "duplicatesRevealStrip"},
            {Section::explore, "exploreRevealStrip"},
        };
        for (const auto& [section, name] : cases) {
            model->setSection(int(section));
            QVERIFY2(h.item(name), name);
            auto* notice = h.item(name)->property("notice").value<RevealNotice*>();
            QVERIFY2(notice, name);
            QCOMPARE(h.item(name)->property("text").toString(), QString());
            notice->reveal(h.context().fileManager(), "/home/ana/Downloads/Setup-2.4.deb");
            QTRY_VERIFY2(drawnWith(h, name, "No file manager could be opened to show \u201CSetup-2.4.deb\u201D."),
                         name);
            if (section != Section::apps) continue;
            // Apps: the answer comes after the user went on to the leftovers tab.
            notice->dismiss();
            nowhere->held = true;
            notice->reveal(h.context().fileManager(), "/home/ana/Downloads/Setup-2.4.deb");
            QVERIFY(h.item("appsScreen")->property("model").value<QObject*>()->setProperty("tab", 2));
            nowhere->release();
            nowhere->held = false;
            QTRY_VERIFY(drawnWith(h, name, "No file manager could be opened to show \u201CSetup-2.4.deb\u201D."));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The window in each state, light and dark, with every section reachable by keyboard.
    void screens() {
        Date clock = Date::fromUnix(1'700'000'000);
        for (const bool dark : {false, true}) {
            platform::Appearance look;
            look.dark = dark;
            QmlHarness h(look);
            QVERIFY2(h.load(QStringLiteral("AppShell { width: 1080; height: 720 }")),
                     qPrintable(h.warnings().join('\n')));
            auto* model = h.root()->property("shell").value<ShellModel*>();
            QVERIFY(model);
            holdToast(model);
            h.shoot("shell", "loading");
            model->setSection(int(Section::storage));
            h.shoot("shell", "loading-storage");
            model->setFailure("The rule book could not be read.");
            h.shoot("shell", "failure");
            model->setFailure({});
            model->setSection(int(Section::overview));

            auto session = makeSession(&clock);
            SessionTestAccess::setPhase(*session, Phase::ready());
            model->setSession(session.get());
            h.item("sectionList")->forceActiveFocus();
            for (int i = 1; i < shell::sectionCount; ++i) {
                QTest::keyClick(&h.view(), Qt::Key_Down);
                QCOMPARE(model->section(), i);
            }
            QCOMPARE(h.item("sectionTitle")->property("text").toString(), QString("Explore disk"));
            for (int i = 0; i < 5; ++i) QTest::keyClick(&h.view(), Qt::Key_Up);
            QCOMPARE(model->section(), int(Section::cleanup));
            // A click on a section takes the keyboard from the control that had it, without the
            // ring; the arrows then move through the sections, and bring the ring back.
            h.item("scanAgain")->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(h.click("section-2"));
            QCOMPARE(model->section(), int(Section::storage));
            auto* sections = h.item("sectionList");
            QVERIFY(sections->hasActiveFocus());
            QVERIFY(sections->property("pointerFocus").toBool());
            QTest::keyClick(&h.view(), Qt::Key_Down);
            QCOMPARE(model->section(), int(Section::apps));
            QVERIFY(!sections->property("pointerFocus").toBool());
            QVERIFY(h.click("section-2"));
            // After a click, a section chosen elsewhere (the tray's Review) is still the one shown
            // highlighted.
            model->setSection(int(Section::cleanup));
            QCOMPARE(h.item("sectionList")->property("currentIndex").toInt(), int(Section::cleanup));
            QVERIFY(h.item("scanAgain")->property("enabled").toBool());
            model->setForceAccessBanner(true);
            model->setAccessCardDismissed(true);
            QTest::qWait(500);  // let the badges and the reminder finish coming in
            h.shoot("shell", "cleanup");

            model->setSection(int(Section::overview));
            SessionTestAccess::setPhase(*session, Phase::done(report(gb, 2 * gb)));
            settle();
            QCOMPARE(h.item("toastText")->property("text").toString(), QString("Freed 1 GB · 2 GB moved to Trash"));
            QTest::qWait(500);  // let the toast finish coming in
            h.shoot("shell", "toast");
            QVERIFY(h.click("windowMenuButton"));
            auto* menu = h.root()->findChild<QObject*>("windowMenu");
            QVERIFY(menu);
            QTRY_VERIFY(menu->property("opened").toBool());
            h.shoot("shell", "menu");
            QTest::keyClick(&h.view(), Qt::Key_Escape);
            QVERIFY(h.click("toastDismiss"));
            QVERIFY(!model->toast());
            settle();
            model->setSession(nullptr);
            session.reset();
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // Section by section by keyboard, and back to the first: nothing of the screen that goes (its
    // headings, labels, buttons, progress, the content of its closed pop-ups) comes up for a screen
    // reader as it is torn down.
    void aScreenThatGoesComesUpForNoOne() {
        Date clock = Date::fromUnix(1'700'000'000);
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 1080; height: 720 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        QVERIFY(model);
        holdToast(model);
        auto session = makeSession(&clock);
        SessionTestAccess::setPhase(*session, Phase::ready());
        model->setSession(session.get());
        h.item("sectionList")->forceActiveFocus();
        const auto screen = [&] { return h.item("detail")->property("item").value<QQuickItem*>(); };
        testing::ShownWhileGone gone(h.root());
        for (int i = 1; i <= shell::sectionCount; ++i) {
            QPointer<QQuickItem> leaving = screen();
            QVERIFY(leaving);
            if (i < shell::sectionCount)
                QTest::keyClick(&h.view(), Qt::Key_Down);
            else
                model->setSection(int(Section::overview));
            QTRY_VERIFY(!leaving);
            QVERIFY2(gone.seen().isEmpty(), qPrintable(QString::number(i) + ": " + gone.seen().join('\n')));
            gone.watch();
        }
        model->setSession(nullptr);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Before the session is loaded, Overview shows the first scan's card at zero with its raccoon and
    // progress lines (saying what Quillmoor can see once access is known to be off), and Cleanup its
    // header in the scanning state with nothing below it; the other sections wait with a spinner.
    void beforeTheSessionOverviewAndCleanupShowTheScan() {
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 900; height: 600 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        const auto text = [&h](const char* name) {
            auto* item = h.item(name);
            return item && item->isVisible() ? item->property("text").toString() : QString();
        };
        QVERIFY(h.item("scanningCard"));
        QCOMPARE(text("scanningCaption"), QString("Looking for space you can get back\u2026"));
        QCOMPARE(h.item("scanningHeadline")->property("mainText").toString(), QString("0 bytes"));
        QCOMPARE(text("filesChecked"), QString("0 files checked"));
        QCOMPARE(text("soFar"), QString("0 bytes so far"));
        QVERIFY(h.item("scanningBar")->isVisible());
        const auto items = h.item("scanningCard")->findChildren<QQuickItem*>();
        QVERIFY(std::any_of(items.begin(), items.end(), [](QQuickItem* item) {  // the raccoon in wonder
            return item->isVisible() && item->property("mood").toInt() == int(MascotViewModel::Wow) &&
                   item->property("size").toInt() == 64;
        }));
        model->setAccess(int(ShellModel::AccessDenied));
        QTRY_COMPARE(text("scanningCaption"), QString("Scanning what Quillmoor can see"));
        h.shoot("shell", "before-session-overview");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("shell", "before-session-overview");
        h.setAppearance({});

        model->setSection(int(Section::cleanup));
        QVERIFY(h.item("cleanupScanning"));
        QCOMPARE(text("caption"), QString("Looking for space you can get back\u2026"));
        QCOMPARE(text("headline"), QString("0 bytes"));
        QCOMPARE(text("subtitle"), QString("Scanning\u2026 0 files"));
        QVERIFY(!h.item("cleanButton")->isEnabled());
        QVERIFY(!h.item("diskBar")->isVisible());
        QVERIFY(!h.item("filterBar")->isVisible());
        h.shoot("shell", "before-session-cleanup");
        h.setAppearance({.dark = true, .reduceMotion = false, .accent = std::nullopt});
        h.shoot("shell", "before-session-cleanup");
        h.setAppearance({});

        model->setSection(int(Section::storage));
        QVERIFY(h.item("loading"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Each clean shown in the toast starts the raccoon's cheer from its first step: a second clean
    // in the same window, and one after the toast was dismissed, each start their own.
    void eachCleanStartsACheer() {
        Date clock = Date::fromUnix(1'700'000'000);
        double steady = 100;  // the cheer's clock: it moves only when the test moves it
        QmlHarness h;
        h.context().setSteadyClock([&] { return steady; });
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 900; height: 600 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        auto session = makeSession(&clock);
        SessionTestAccess::setPhase(*session, Phase::ready());
        model->setSession(session.get());
        const auto mood = [&h] {
            auto* cheer = h.root()->findChild<QObject*>("cheerModel");
            return cheer ? cheer->property("mood").toInt() : -1;
        };
        // The clean the cheer is for: set once the toast is on screen, which starts the cheer.
        const auto cheered = [&h] {
            auto* cheer = h.root()->findChild<QObject*>("cheerModel");
            return cheer ? cheer->property("batch").toString() : QString();
        };
        const auto clean = [&] {
            SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
            QTRY_VERIFY(model->toastShown());
        };
        for (const bool dismissedFirst : {false, false, true}) {
            if (dismissedFirst) model->dismissToast();
            clean();
            QTRY_COMPARE(cheered(), model->toastKey());
            QCOMPARE(mood(), int(MascotViewModel::Heart));
            // The cheer moves on; the next clean must bring it back.
            steady += 2;  // past the heart's 1.62 s
            QTRY_VERIFY(mood() != int(MascotViewModel::Heart));
        }
        model->setSession(nullptr);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The toast's text reaches assistive technologies each time the capsule comes on screen: a
    // clean on the section in view, the undo's result (its link pressed by keyboard, which then
    // leaves the keyboard on the dismiss button), a second clean with the same text, and a
    // clean kept hidden behind Cleanup's own result until another section shows it.
    void toastIsReadOutAsItShows() {
        ToastAlerts alerts;
        quillmoor::testing::TestSession t;
        t.scan(t.sampleHits());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 900; height: 600 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        holdToast(model);
        model->setSession(t.session.get());

        // A clean that moved to the Trash (its result shows in the toast, on Overview), then its undo.
        CleanupModel cleanup;
        cleanup.setSession(t.session.get());
        cleanup.toggleAll(QStringLiteral("downloads"));
        cleanup.requestClean();
        QVERIFY(cleanup.confirming());
        cleanup.clean();
        QTRY_COMPARE(alerts.names().size(), 1);
        QCOMPARE(alerts.names().last(), model->toastText());
        QVERIFY(quillmoor::testing::settled(t));
        QVERIFY(model->toastCanUndo());
        h.item("toastUndo")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(model->toastUndone());
        // The link gone with what it did, its keyboard is on the dismiss button, named.
        QTRY_COMPARE(h.view().activeFocusItem(), h.item("toastDismiss"));
        QCOMPARE(QAccessible::queryAccessibleInterface(h.view().activeFocusItem())->text(QAccessible::Name),
                 QStringLiteral("Dismiss"));
        QTRY_COMPARE(alerts.names().size(), 2);
        QCOMPARE(alerts.names().last(), model->toastText());
        QVERIFY(quillmoor::testing::settled(t));

        SessionTestAccess::setPhase(*t.session, Phase::done(report(gb, 0)));
        QTRY_COMPARE(alerts.names().mid(2), QStringList{"Freed 1 GB"});
        SessionTestAccess::setPhase(*t.session, Phase::done(report(gb, 0)));
        QTRY_COMPARE(alerts.names().mid(2), (QStringList{"Freed 1 GB", "Freed 1 GB"}));

        // Kept hidden on Cleanup, which shows the clean's result itself: read out when it shows.
        model->setSection(int(Section::cleanup));
        SessionTestAccess::setPhase(*t.session, Phase::done(report(2 * gb, 0)));
        QVERIFY(model->toast() && !model->toastShown());
        QVERIFY(quillmoor::testing::postedCallsHandled());
        QCOMPARE(alerts.names().size(), 4);
        model->setSection(int(Section::overview));
        QTRY_COMPARE(alerts.names().mid(2), (QStringList{"Freed 1 GB", "Freed 1 GB", "Freed 2 GB"}));

        // Gone: nothing more is said.
        model->dismissToast();
        QVERIFY(quillmoor::testing::settled(t));
        QCOMPARE(alerts.names().size(), 5);
        model->setSession(nullptr);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Out of sight the capsule is nothing to a screen reader: no name (whose changes it would be
    // told while the toast waits behind Cleanup's own result), no element. Shown, it has its text.
    // (That the text reaches a screen reader once is the live check's, on a real accessibility bus.)
    void aHiddenToastIsNothingToAScreenReader() {
        auto clock = std::make_shared<Date>(Date::fromUnix(1'700'000'000));
        auto session = makeSession(clock.get());
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 900; height: 600 }")), qPrintable(h.warnings().join('\n')));
        auto* model = h.root()->property("shell").value<ShellModel*>();
        model->setSession(session.get());
        // A first toast makes the capsule; it stays, hidden, for the next.
        SessionTestAccess::setPhase(*session, Phase::done(report(2 * gb, 0)));
        QTRY_VERIFY(model->toastShown());
        QQuickItem* capsule = h.shownItem("cleanToast");
        model->dismissToast();
        QTRY_VERIFY(!capsule->isVisible());
        model->setSection(int(Section::cleanup));
        SessionTestAccess::setPhase(*session, Phase::done(report(gb, 0)));
        QVERIFY(model->toast() && !model->toastShown());
        QVERIFY(quillmoor::testing::postedCallsHandled());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(capsule);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), QString());
        QAccessibleInterface* parent = face->parent();
        QVERIFY(parent);
        QCOMPARE(parent->indexOfChild(face), -1);

        model->setSection(int(Section::overview));
        QTRY_VERIFY(capsule->isVisible());
        QTRY_COMPARE(face->text(QAccessible::Name), QStringLiteral("Freed 1 GB"));
        QCOMPARE(face->role(), QAccessible::AlertMessage);
        model->setSession(nullptr);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The menu button's tip shows while the pointer rests on it, and goes when its menu opens:
    // it would cover the menu's first entry and its "Ctrl+,".
    void theMenuTipGoesWhenTheMenuOpens() {
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 1080; height: 720 }")), qPrintable(h.warnings().join('\n')));
        auto* button = h.item("windowMenuButton");
        QVERIFY(button);
        auto* tip = button->findChild<QQuickItem*>("buttonTip");
        QVERIFY(tip);
        const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        const auto tipShown = [tip] {
            auto* popup = tip->property("popup").value<QObject*>();
            return popup && popup->property("visible").toBool();
        };
        QTest::mouseMove(&h.view(), centre);
        QTRY_VERIFY(tipShown());
        QTest::mouseClick(&h.view(), Qt::LeftButton, Qt::NoModifier, centre);
        auto* menu = h.root()->findChild<QObject*>("windowMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QTRY_VERIFY(!tipShown());
        h.shoot("shell", "menu-open-under-pointer");
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // In a build without feedback, F10's menu steps over the hidden feedback entries: Down from
    // Settings lands on About, and Return opens it, never the feedback sheet.
    void windowMenuSkipsHiddenEntries() {
        QmlHarness h;
        QVERIFY2(h.load(QStringLiteral("AppShell { width: 1080; height: 720 }")), qPrintable(h.warnings().join('\n')));
        QSignalSpy feedback(h.root(), SIGNAL(feedbackRequested(QString)));
        QSignalSpy about(h.root(), SIGNAL(aboutRequested()));
        QTest::keyClick(&h.view(), Qt::Key_F10);
        auto* menu = h.root()->findChild<QObject*>("windowMenu");
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        const auto current = [&] {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, menu->property("currentIndex").toInt()));
            return item ? item->objectName() : QString();
        };
        if (current() != QLatin1String("menuSettings")) QTest::keyClick(&h.view(), Qt::Key_Down);
        QCOMPARE(current(), QString("menuSettings"));
        QTest::keyClick(&h.view(), Qt::Key_Down);
        QCOMPARE(current(), QString("menuAbout"));
        QTest::keyClick(&h.view(), Qt::Key_Up);
        QCOMPARE(current(), QString("menuSettings"));
        QTest::keyClick(&h.view(), Qt::Key_Down);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QTRY_COMPARE(about.size(), 1);
        QCOMPARE(feedback.size(), 0);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
