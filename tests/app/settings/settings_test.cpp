// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings window's tabs, the feedback sheet and the consent prompt over fakes: an in-memory
// store, a fake backend transport, a notification server that comes and goes, a tray host, a
// folder picker and an autostart folder of our own. Pictures of each in light and dark.
#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtMath>
#include <atomic>
#include <fstream>
#include <future>

#include "app/components/navigation/menu_bar_mode.h"
#include "app/components/tasks/work_queues.h"
#include "app/views/settings/alerts_tab_model.h"
#include "app/views/settings/consent_prompt_model.h"
#include "app/views/settings/feedback_model.h"
#include "app/views/settings/general_tab_model.h"
#include "app/views/settings/settings_model.h"
#include "app/views/settings/settings_services.h"
#include "core/alerts/alert_scheduler.h"
#include "core/settings/scan_settings.h"
#include "core/telemetry/telemetry.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"
#include "qml_harness.h"
#include "tab_chain.h"
#include "test_support/fake_transport.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

const std::string base = "https://backend.test/functions/v1/";
const std::string feedbackURL = base + "feedback";

class FakeFolderPicker final : public platform::FolderPicker {
public:
    std::optional<std::vector<std::string>> answer;
    std::vector<platform::FolderRequest> requests;
    QCoro::Task<std::optional<std::vector<std::string>>> pick(platform::FolderRequest request) override {
        requests.push_back(request);
        std::optional<std::vector<std::string>> picked = answer;
        co_return picked;
    }
};

// Everything the Settings window works with, faked.
struct Rig {
    QTemporaryDir dir;
    std::string home = "/home/tester";
    std::unique_ptr<platform::UserDefaults> defaults = platform::UserDefaults::inMemory();
    std::shared_ptr<test::FakeTransport> transport = std::make_shared<test::FakeTransport>();
    std::vector<std::function<void()>> timers;
    std::unique_ptr<Telemetry> telemetry;
    std::unique_ptr<AlertScheduler> scheduler;
    platform::ManualNotificationPresence presence{true};
    platform::ManualTrayHostSource tray{false};
    std::shared_ptr<FakeFolderPicker> picker = std::make_shared<FakeFolderPicker>();
    std::unique_ptr<SettingsServices> services;

    explicit Rig(std::string configHome = {}, bool backend = true) {
        TelemetryClocks clocks;
        clocks.startTimer = [this](std::chrono::milliseconds, std::function<void()> fire) {
            timers.push_back(std::move(fire));
            return std::function<void()>([] {});
        };
        telemetry = std::make_unique<Telemetry>(BackendClient(test::FakeTransport::transport(transport), base, "key"),
                                                "machine", DeviceInfo{"1.2.3", "12.0.0", "model"}, *defaults, clocks);
        scheduler =
            std::make_unique<AlertScheduler>(*defaults, []() -> QCoro::Task<std::optional<bool>> { co_return true; });
        SettingsServices::Parts parts;
        parts.defaults = defaults.get();
        parts.telemetry = telemetry.get();
        parts.alerts = scheduler.get();
        parts.notifications = &presence;
        parts.trayHost = &tray;
        parts.login.emplace(platform::LoginItem::Places{
            configHome.empty() ? dir.filePath("config").toStdString() : configHome, {}, "/usr/bin/quillmoor"});
        parts.folders = picker;
        parts.userHome = home;
        parts.realPath = [](const std::string& path) { return std::optional<std::string>(path); };
        parts.device = DeviceInfo{"1.2.3", "12.0.0", "model"};
        parts.systemName = QStringLiteral("Debian GNU/Linux");
        parts.feedbackAvailable = backend;
        services = std::make_unique<SettingsServices>(std::move(parts));
    }

    AlertSettings stored() const {
        // What a fresh reader of the store sees.
        AlertScheduler reader(*defaults, []() -> QCoro::Task<std::optional<bool>> { co_return true; });
        return reader.settings();
    }
};

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window takes the content's height once its layouts have settled, as the real windows do.
void fit(testing::QmlHarness& h) {
    settle();
    QQuickItem* root = h.root();
    const QSize size(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
    root->setSize(size);
    h.view().resize(size);
    QTest::qWait(400);  // the tab control's pill has slid into place
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

    WorkQueues queues_;

private slots:
    // The stepper stays in 5-25 and each change writes a whole record that keeps both toggles.
    void thresholdKeepsTheToggles() {
        Rig rig;
        AlertsTabModel tab;
        tab.setServices(rig.services.get());
        tab.setWeekly(true);
        tab.setLeftovers(false);
        const std::vector<std::pair<int, int>> steps{{4, 5}, {12, 12}, {26, 25}, {-3, 5}};
        for (const auto& [asked, kept] : steps) {
            tab.setThreshold(asked);
            QCOMPARE(tab.threshold(), kept);
            QVERIFY(rig.stored() == (AlertSettings{kept, false, true}));
        }
    }

    // Showing the tab asks once; turning a toggle on asks again, turning it off never does; the
    // banner follows the notification server on the bus.
    void askingAndTheBanner() {
        Rig rig;
        rig.presence.set(false);
        AlertsTabModel tab;
        tab.setServices(rig.services.get());
        QCOMPARE(rig.presence.refreshes(), 1);
        QVERIFY(tab.denied());
        tab.setWeekly(true);
        QCOMPARE(rig.presence.refreshes(), 2);
        tab.setWeekly(false);
        tab.setLeftovers(false);
        tab.setThreshold(20);
        QCOMPARE(rig.presence.refreshes(), 2);
        QVERIFY(tab.denied());
        QSignalSpy banner(&tab, &AlertsTabModel::deniedChanged);
        rig.presence.set(true);
        QVERIFY(!tab.denied());
        rig.presence.set(false);
        QVERIFY(tab.denied());
        QCOMPARE(banner.size(), 2);
        QVERIFY(rig.stored().thresholdPercent == 20 && !rig.stored().weekly);
    }

    // Login start is the autostart file: on writes it, a fresh reader agrees, off removes it.
    void loginRoundTrip() {
        Rig rig;
        GeneralTabModel tab;
        tab.setQueues(&queues_);
        tab.setServices(rig.services.get());
        QVERIFY(!tab.atLogin());
        const QString file = rig.dir.filePath("config/autostart/org.quillmoor.Quillmoor.desktop");
        tab.setLogin(true);
        QVERIFY(tab.atLogin());
        QVERIFY(tab.loginError().isEmpty());
        QVERIFY(QFile::exists(file));
        GeneralTabModel reopened;
        reopened.setQueues(&queues_);
        reopened.setServices(rig.services.get());
        QVERIFY(reopened.atLogin());
        tab.setLogin(false);
        QVERIFY(!tab.atLogin());
        QVERIFY(!QFile::exists(file));
    }

    // A folder that cannot be made says why in one line, and the toggle shows the file's state.
    void loginFailureIsSaid() {
        QTemporaryDir dir;
        std::ofstream(dir.filePath("config").toStdString()) << "a file where the folder would go";
        Rig rig(dir.filePath("config").toStdString());
        GeneralTabModel tab;
        tab.setQueues(&queues_);
        tab.setServices(rig.services.get());
        tab.setLogin(true);
        QVERIFY(!tab.atLogin());
        QVERIFY2(tab.loginError().startsWith("Couldn't change this: "), qPrintable(tab.loginError()));
    }

    // The mode is stored as chosen where no tray host runs; the note says what that means and
    // follows the tray host. Odd stored values show the defaults' rows.
    void menuBarAndIdleDays() {
        Rig rig;
        rig.defaults->set(menuBarModeKey, "tray");
        rig.defaults->set(ScanSettings::idleDaysKey, std::int64_t{45});
        GeneralTabModel tab;
        tab.setQueues(&queues_);
        tab.setServices(rig.services.get());
        QCOMPARE(tab.menuBar(), 0);
        QCOMPARE(tab.idleIndex(), -1);
        QVERIFY(tab.noTray());
        tab.setMenuBar(2);
        QCOMPARE(rig.defaults->stringValue(menuBarModeKey), std::optional<std::string>("off"));
        QCOMPARE(tab.menuBar(), 2);
        QSignalSpy note(&tab, &GeneralTabModel::menuBarChanged);
        rig.tray.set(true);
        QVERIFY(!tab.noTray());
        QCOMPARE(note.size(), 1);
        tab.setIdleIndex(2);
        QCOMPARE(rig.defaults->integerValue(ScanSettings::idleDaysKey), std::optional<std::int64_t>(90));
        QCOMPARE(tab.idleIndex(), 2);
        tab.setAutoClean(true);
        QVERIFY(tab.autoClean());
        QCOMPARE(rig.defaults->boolValue(GeneralTabModel::autoCleanKey), std::optional<bool>(true));
    }

    // Picking home with two folders inside adds the two and refuses home; picking a listed one
    // clears the refusal; cancelling changes nothing; removing the last stores an empty list.
    void excludedFolders() {
        Rig rig;
        GeneralTabModel tab;
        tab.setQueues(&queues_);
        tab.setServices(rig.services.get());
        using Paths = std::vector<std::string>;
        const auto stored = [&] { return ScanSettings::excluded(*rig.defaults); };

        rig.picker->answer = Paths{"/home/tester/b", "/home/tester", "/home/tester/a\xFF"};
        QCoro::waitFor(tab.addFoldersTask());
        QCOMPARE(stored(), (Paths{"/home/tester/b", "/home/tester/a\xFF"}));
        QCOMPARE(tab.excludeError(), QString::fromLatin1(GeneralTabModel::homeRefusal));
        QCOMPARE(tab.excludedModel()->count(), 2);
        QCOMPARE(tab.excludedModel()->rows().at(1).values.at(1).toString(), QStringLiteral("~/a\uFFFD"));

        rig.picker->answer = std::nullopt;
        QCoro::waitFor(tab.addFoldersTask());
        QCOMPARE(tab.excludeError(), QString::fromLatin1(GeneralTabModel::homeRefusal));
        QCOMPARE(stored().size(), std::size_t(2));

        rig.picker->answer = Paths{"/home/tester/b/"};
        QCoro::waitFor(tab.addFoldersTask());
        QVERIFY(tab.excludeError().isEmpty());
        QCOMPARE(stored().size(), std::size_t(2));

        for (const auto& row : tab.excludedModel()->rows()) tab.removeFolder(row.key);
        QCOMPARE(tab.excludedModel()->count(), 0);
        QCOMPARE(rig.defaults->stringList(ScanSettings::excludedKey), std::optional<Paths>(Paths{}));
        QCOMPARE(rig.picker->requests.front().acceptLabel, QStringLiteral("Exclude"));
    }

    // A folder removed while a pick is still being checked (a slow mount) stays removed; the
    // pick's own folder still joins, after the folders listed by then.
    void removalDuringTheCheckWins() {
        Rig rig;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> checking = false;
        SettingsServices::Parts parts = rig.services->parts();
        parts.realPath = [released, &checking](const std::string& path) {
            checking = true;
            released.wait();
            return std::optional<std::string>(path);
        };
        SettingsServices services(std::move(parts));
        using Paths = std::vector<std::string>;
        rig.defaults->set(ScanSettings::excludedKey,
                          platform::DefaultsValue(Paths{"/home/tester/a", "/home/tester/b"}));
        GeneralTabModel tab;
        tab.setQueues(&queues_);
        tab.setServices(&services);

        rig.picker->answer = Paths{"/home/tester/c", "/home/tester/a"};
        auto adding = tab.addFoldersTask();
        QTRY_VERIFY(checking);
        tab.removeFolder(tab.excludedModel()->rows().at(0).key);
        release.set_value();
        QCoro::waitFor(std::move(adding));
        const Paths wanted{"/home/tester/b", "/home/tester/c"};
        QCOMPARE(ScanSettings::excluded(*rig.defaults), wanted);
        QCOMPARE(tab.excludedModel()->count(), 2);
    }

    // The privacy toggle follows a write made by the consent prompt; "Allow" counts this launch,
    // "Don't Allow" empties the queue; both mark the prompt answered.
    void consentAndThePrivacyToggle() {
        Rig rig;
        SettingsModel privacy;
        privacy.setServices(rig.services.get());
        ConsentPromptModel prompt;
        prompt.setServices(rig.services.get());
        QSignalSpy follows(&privacy, &SettingsModel::optInChanged);
        QVERIFY(!privacy.optIn());

        prompt.allow();
        QVERIFY(privacy.optIn());
        QCOMPARE(follows.size(), 1);
        QCOMPARE(rig.defaults->boolValue(Telemetry::askedKey), std::optional<bool>(true));
        QCOMPARE(rig.telemetry->queuedSeqs().size(), std::size_t(1));
        QVERIFY(rig.telemetry->timerPending());

        prompt.deny();
        QVERIFY(!privacy.optIn());
        QVERIFY(rig.telemetry->queuedSeqs().empty());
        QVERIFY(!rig.telemetry->timerPending());
        QVERIFY(!ConsentPromptModel::due(true, *rig.defaults));

        privacy.setOptIn(true);
        QCOMPARE(rig.defaults->boolValue(Telemetry::optInKey), std::optional<bool>(true));
        QVERIFY(rig.telemetry->queuedSeqs().empty());  // turning it on records nothing
    }

    // Send states under a held transport: sending, a failure, a retry that hides the error at
    // once, then acceptance and the close 1.6 s later. The test runs that time out itself: a busy
    // machine may spend any short delay between two steps.
    void feedbackSendStates() {
        Rig rig;
        FeedbackModel sheet;
        sheet.setServices(rig.services.get());
        sheet.setCloseDelay(1h);
        QSignalSpy closed(&sheet, &FeedbackModel::closeRequested);
        sheet.setMessage(" \n\t ");
        QVERIFY(!sheet.canSend());
        sheet.send();
        QVERIFY(rig.transport->requests.empty());

        sheet.setMessage("The map is slow");
        test::Gate first;
        rig.transport->gate = &first;
        sheet.send();
        QVERIFY(sheet.sending() && !sheet.canSend());
        first.release();
        settle();
        QVERIFY(sheet.failed() && !sheet.sending());

        rig.transport->replies[feedbackURL] = test::FakeTransport::reply(200, R"({"ok":true})");
        test::Gate second;
        rig.transport->gate = &second;
        sheet.send();
        QVERIFY(!sheet.failed() && sheet.sending());
        second.release();
        settle();
        QVERIFY(sheet.sent());
        QCOMPARE(closed.size(), 0);
        sheet.setCloseDelay(0ms);  // the armed close's time runs out
        QTRY_COMPARE(closed.size(), 1);
        const Json body = json::parse(rig.transport->requests.back().body);
        QCOMPARE(body["message"].get<std::string>(), std::string("The map is slow"));
        QCOMPARE(body["diagnostics"]["fullDiskAccess"].get<std::string>(), std::string("on"));
    }

    // A late answer to a cancelled or closed sheet writes nothing and closes nothing.
    void lateAnswers() {
        Rig rig;
        rig.transport->replies[feedbackURL] = test::FakeTransport::reply(200, R"({"ok":true})");
        test::Gate gate;
        rig.transport->gate = &gate;
        FeedbackModel cancelled;
        cancelled.setServices(rig.services.get());
        cancelled.setCloseDelay(1ms);
        cancelled.setMessage("hello");
        QSignalSpy closes(&cancelled, &FeedbackModel::closeRequested);
        cancelled.send();
        cancelled.cancel();
        auto* closedSheet = new FeedbackModel;
        closedSheet->setServices(rig.services.get());
        closedSheet->setMessage("hello again");
        closedSheet->send();
        delete closedSheet;
        gate.release();
        settle();
        QTest::qWait(20);  // longer than the close delay: a close the late answer asked for has come
        QVERIFY(!cancelled.sent());
        QCOMPARE(closes.size(), 1);  // the cancel's own
        QCOMPARE(rig.transport->requests.size(), std::size_t(2));
    }

    // A build without a backend address offers no switch that would send nothing: Privacy says so.
    void privacyWithoutABackend() {
        for (const bool backend : {true, false}) {
            Rig rig({}, backend);
            testing::QmlHarness h;
            h.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
            QVERIFY2(h.load(QStringLiteral("SettingsView { services: testServices; tab: 2 }")),
                     qPrintable(h.warnings().join('\n')));
            settle();
            QCOMPARE(h.item("optInToggle")->isVisible(), backend);
            QCOMPARE(h.item("reportProblem")->isVisible(), backend);
            QCOMPARE(h.item("sendsNothing")->isVisible(), !backend);
            if (!backend) {
                fit(h);
                h.shoot("settings", "privacy-no-backend");
            }
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // The tab bar stays put whichever tab is open, and Tab reaches every control each tab shows.
    void tabsStayPutAndTabReachesEveryControl() {
        Rig rig;
        testing::QmlHarness h;
        h.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
        QVERIFY2(h.load(QStringLiteral("SettingsView { services: testServices }")),
                 qPrintable(h.warnings().join('\n')));
        settle();
        fit(h);
        QQuickItem* bar = h.item("settingsTabs");
        QVERIFY(bar);
        const QRectF place = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        for (int tab = 0; tab < 4; ++tab) {
            h.root()->setProperty("tab", tab);
            settle();
            QCOMPARE(bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())), place);
            const QStringList missed = testing::missedByTab(h.view());
            QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("tab %1: ").arg(tab) + missed.join(", ")));
        }
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Pictures of each tab, the sheet and the prompt, light and dark; the window starts on General.
    // The feedback sheet and the consent prompt are heard as dialogs, by their title, described by
    // what they ask.
    void theSheetsAreHeardWhole() {
        Rig rig;
        const struct {
            QString source;
            QString name;
            QString description;
        } sheets[] = {
            {"FeedbackSheet { services: testServices; title: \"Report a Problem\" }", "Report a Problem",
             "What works, what doesn't, what you wish Quillmoor did."},
            {"ConsentPrompt { services: testServices }", "Help improve Quillmoor?",
             "Share anonymous usage and crash reports with the developer. Quillmoor never sends file names or paths."},
        };
        for (const auto& sheet : sheets) {
            testing::QmlHarness h;
            h.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
            QVERIFY2(h.load(sheet.source), qPrintable(h.warnings().join('\n')));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(h.root());
            QVERIFY(face);
            QCOMPARE(face->role(), QAccessible::Dialog);
            QCOMPARE(face->text(QAccessible::Name), sheet.name);
            QCOMPARE(face->text(QAccessible::Description), sheet.description);
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    void pictures() {
        Rig rig;
        rig.presence.set(false);
        rig.defaults->set(ScanSettings::excludedKey, std::vector<std::string>{"/home/tester/VirtualBox VMs"});
        for (const bool dark : {false, true}) {
            testing::QmlHarness h(platform::Appearance{dark, false, std::nullopt});
            h.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
            QVERIFY2(h.load(QStringLiteral("SettingsView { services: testServices }")),
                     qPrintable(h.warnings().join('\n')));
            QCOMPARE(h.root()->property("tab").toInt(), 0);
            const QStringList tabs{"general", "alerts", "privacy", "about"};
            for (int i = 0; i < tabs.size(); ++i) {
                h.root()->setProperty("tab", i);
                settle();
                QVERIFY(h.item("tabContent"));
                fit(h);
                h.shoot("settings", tabs[i]);
            }
            // About's icon stands clear of the first row under it.
            QQuickItem* icon = h.item("aboutIcon");
            QQuickItem* version = h.item("version");
            const qreal iconBottom = icon->mapToScene(QPointF(0, icon->height())).y();
            const qreal versionTop = version->mapToScene(QPointF(0, 0)).y();
            QVERIFY2(
                versionTop - iconBottom >= 14,
                qPrintable(QStringLiteral("icon ends at %1, Version starts at %2").arg(iconBottom).arg(versionTop)));
            h.root()->setProperty("tab", 1);
            settle();
            QVERIFY(h.item("notificationsBanner")->isVisible());

            testing::QmlHarness sheet(platform::Appearance{dark, false, std::nullopt});
            sheet.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
            QVERIFY(
                sheet.load(QStringLiteral("FeedbackSheet { services: testServices; title: \"Report a Problem\" }")));
            sheet.root()->property("model").value<FeedbackModel*>()->setMessage("The map is slow on my disk.");
            fit(sheet);
            sheet.shoot("settings", "feedback");

            testing::QmlHarness prompt(platform::Appearance{dark, false, std::nullopt});
            prompt.view().rootContext()->setContextProperty(QStringLiteral("testServices"), rig.services.get());
            QVERIFY(prompt.load(QStringLiteral("ConsentPrompt { services: testServices }")));
            fit(prompt);
            prompt.shoot("settings", "consent");
            for (auto* harness : {&h, &sheet, &prompt})
                QVERIFY2(harness->warnings().isEmpty(), qPrintable(harness->warnings().join('\n')));
        }
    }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
