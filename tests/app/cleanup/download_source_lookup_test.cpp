// SPDX-License-Identifier: GPL-3.0-or-later
// The item row's download source: which items are looked up at all, the real attributes, only the
// latest answer written, and a row that goes while its lookup is out.
#include "app/views/cleanup/download_source_lookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/components/tasks/work_queues.h"
#include "app/views/cleanup/cleanup_model.h"
#include "cleanup_session.h"
#include "settled.h"
#include "test_support/ci.h"

using namespace quillmoor;

namespace {

// A reader that answers "svc:<last path component>", holding each path it was told to hold until
// the test lets it go; it records every path it read.
class FakeReader {
public:
    DownloadSourceLookup::Reader reader() {
        return [state = state_](const std::string& path) -> std::optional<std::string> {
            std::unique_lock lock(state->mutex);
            state->read.push_back(path);
            state->changed.notify_all();
            // Never for long: a failing test must not hang.
            state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return !state->held.contains(path); });
            return "svc:" + path.substr(path.rfind('/') + 1);
        };
    }
    void hold(const std::string& path) {
        std::lock_guard lock(state_->mutex);
        state_->held.insert(path);
    }
    void release(const std::string& path) {
        std::lock_guard lock(state_->mutex);
        state_->held.erase(path);
        state_->changed.notify_all();
    }
    std::vector<std::string> read() const {
        std::lock_guard lock(state_->mutex);
        return state_->read;
    }
    // Waits until the reader has started on `path`.
    bool started(const std::string& path) {
        return testing::waitFor([&] {
            const auto r = read();
            return std::find(r.begin(), r.end(), path) != r.end();
        });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> held;
        std::vector<std::string> read;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

void show(DownloadSourceLookup& lookup, const std::string& path, bool isDirectory = false) {
    lookup.setIsDirectory(isDirectory);
    lookup.setItemKey(CleanupModel::itemKey(path));
}

}  // namespace

class DownloadSourceLookupTest : public QObject {
    Q_OBJECT

    WorkQueues queues_;
    QTemporaryDir config_;

private slots:
    // A French desktop's Downloads and a German one's Desktop: the names the lookup reads once.
    void initTestCase() {
        QVERIFY(config_.isValid());
        QFile dirs(config_.filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(
            "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
            "chargements\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("HOME", "/home/ana");
    }

    // Only files under the desktop's Downloads or Desktop folder (by its own name, or the English
    // one) are looked up, by their exact bytes.
    void whichItemsAreLookedUp() {
        struct Case {
            const char* name;
            std::string path;
            bool isDirectory;
            bool looked;
        };
        const std::vector<Case> cases{
            {"file under Downloads", "/home/ana/Downloads/report.pdf", false, true},
            {"file under Desktop", "/home/ana/Desktop/shot.png", false, true},
            {"deeper, anywhere in the path", "/mnt/x/Downloads/sub/a.zip", false, true},
            {"name not UTF-8", "/home/ana/Downloads/caf\xe9.zip", false, true},
            {"the desktop's own Downloads",
             "/home/ana/T\xc3\xa9l\xc3\xa9"
             "chargements/facture.pdf",
             false, true},
            {"the desktop's own Desktop", "/home/ana/Schreibtisch/bild.png", false, true},
            {"folder under Downloads", "/home/ana/Downloads/Album", true, false},
            {"elsewhere", "/home/ana/Documents/report.pdf", false, false},
            {"other case", "/home/ana/downloads/report.pdf", false, false},
            {"the folder itself", "/home/ana/Downloads", false, false},
        };
        for (const auto& c : cases) {
            FakeReader fake;
            DownloadSourceLookup lookup;
            lookup.setQueues(&queues_);
            lookup.setReader(fake.reader());
            show(lookup, c.path, c.isDirectory);
            QCOMPARE(lookup.path(), c.path);
            QVERIFY2(lookup.runsStarted() == (c.looked ? 1 : 0), c.name);
            if (c.looked) {
                QTRY_COMPARE(lookup.source(), QString::fromStdString("svc:" + c.path.substr(c.path.rfind('/') + 1)));
                QCOMPARE(fake.read(), std::vector<std::string>{c.path});
            } else {
                QVERIFY(testing::postedCallsHandled());  // a run started late would have been posted
                QVERIFY2(lookup.source().isEmpty(), c.name);
                QVERIFY2(fake.read().empty(), c.name);
            }
        }

        // A source shown goes at once when the row moves to an item that cannot have one.
        FakeReader fake;
        DownloadSourceLookup lookup;
        lookup.setQueues(&queues_);
        lookup.setReader(fake.reader());
        show(lookup, "/home/ana/Downloads/a.zip");
        QTRY_COMPARE(lookup.source(), QStringLiteral("svc:a.zip"));
        show(lookup, "/home/ana/Documents/a.zip");
        QCOMPARE(lookup.source(), QString());
        QCOMPARE(lookup.runsStarted(), 1);
        // A key that is not an item's names no path.
        lookup.setItemKey(QStringLiteral("f:downloads"));
        QCOMPARE(lookup.path(), std::string());
        QCOMPARE(lookup.runsStarted(), 1);
    }

    // The desktop's own folders count by their full path: one set to the home (the usual way to
    // have none) is no folder, so the login name is never taken for a folder's name.
    void sourceFoldersByFullPath() {
        struct Case {
            const char* name;
            const char* userDirs;
            std::string path;
            bool inFolder;
        };
        const char* french =
            "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
            "chargements\"\n";
        const std::vector<Case> cases{
            {"Desktop set to the home", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/ana/Documents/report.pdf", false},
            {"the login name elsewhere", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/srv/ana/notes.txt", false},
            {"a file in the home itself", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/ana/report.pdf", false},
            {"Downloads set to the home, written with a slash", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n",
             "/home/ana/Music/song.mp3", false},
            {"Downloads set to a folder holding the home", "XDG_DOWNLOAD_DIR=\"/home\"\n", "/home/ana/x/a.zip", false},
            {"Downloads set to the root", "XDG_DOWNLOAD_DIR=\"/\"\n", "/home/ana/x/a.zip", false},
            {"the English folder still counts", "XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/ana/Downloads/a.zip", true},
            {"a Downloads folder elsewhere", "", "/mnt/x/Downloads/sub/a.zip", true},
            {"the desktop's own Downloads", french,
             "/home/ana/T\xc3\xa9l\xc3\xa9"
             "chargements/sub/facture.pdf",
             true},
            {"a folder of that name elsewhere", french,
             "/home/ana/old/T\xc3\xa9l\xc3\xa9"
             "chargements/facture.pdf",
             false},
            {"Downloads outside the home", "XDG_DOWNLOAD_DIR=\"/data/inbox\"\n", "/data/inbox/a.zip", true},
            {"its name elsewhere", "XDG_DOWNLOAD_DIR=\"/data/inbox\"\n", "/home/ana/inbox/a.zip", false},
            {"a longer name beside it", "XDG_DOWNLOAD_DIR=\"/data/inbox\"\n", "/data/inboxes/a.zip", false},
            {"the folder itself", "XDG_DOWNLOAD_DIR=\"/data/inbox\"\n", "/data/inbox", false},
            {"written with dots", "XDG_DOWNLOAD_DIR=\"$HOME/./in/../inbox\"\n", "/home/ana/inbox/a.zip", true},
        };
        const std::string home = "/home/ana";
        for (const auto& c : cases) {
            const auto folders = DownloadSourceLookup::sourceFolders(
                platform::userFolders(platform::parseUserDirs(c.userDirs, home), home), home);
            QVERIFY2(DownloadSourceLookup::isInSourceFolder(c.path, folders) == c.inFolder, c.name);
        }
    }

    // The attributes browsers write: a known service, another site's domain, none at all.
    void readsTheRealAttributes() {
        QTemporaryDir dir;
        const std::string downloads = dir.path().toStdString() + "/Downloads";
        QVERIFY(QDir().mkpath(QString::fromStdString(downloads)));
        const auto file = [&](const char* name) {
            const std::string path = downloads + "/" + name;
            QFile f(QString::fromStdString(path));
            f.open(QIODevice::WriteOnly);
            f.write("x");
            return path;
        };
        const std::string mail = file("invoice.pdf");
        const std::string site = file("paper.pdf");
        const std::string plain = file("notes.txt");
        const std::string refused = quillmoor::testing::markDownloaded(mail, "https://mail.google.com/mail/u/0/?ui=2");
        if (!refused.empty()) QUILLMOOR_QSKIP_OUTSIDE_CI(refused.c_str());
        QCOMPARE(quillmoor::testing::markDownloaded(site, "https://files.example.co.uk/paper.pdf"), std::string());

        DownloadSourceLookup lookup;
        lookup.setQueues(&queues_);
        show(lookup, mail);
        QTRY_COMPARE(lookup.source(), QStringLiteral("Gmail"));
        show(lookup, site);
        QTRY_COMPARE(lookup.source(), QStringLiteral("example.co.uk"));
        show(lookup, plain);
        QTRY_COMPARE(lookup.source(), QString());
        QCOMPARE(lookup.runsStarted(), 3);
    }

    // Paths change while a read is out: the old answer keeps nothing, the shown value stays until
    // the latest run answers.
    void onlyTheLatestRunWrites() {
        FakeReader fake;
        DownloadSourceLookup lookup;
        lookup.setQueues(&queues_);
        lookup.setReader(fake.reader());
        show(lookup, "/h/Downloads/a");
        QTRY_COMPARE(lookup.source(), QStringLiteral("svc:a"));

        fake.hold("/h/Downloads/b");
        fake.hold("/h/Downloads/c");
        show(lookup, "/h/Downloads/b");
        QVERIFY(fake.started("/h/Downloads/b"));
        show(lookup, "/h/Downloads/c");
        QVERIFY(fake.started("/h/Downloads/c"));
        // b answers while c is out: dropped, and "a" stays until c answers.
        fake.release("/h/Downloads/b");
        QTest::qWait(100);  // a span in which the dropped answer would show
        QCOMPARE(lookup.source(), QStringLiteral("svc:a"));
        fake.release("/h/Downloads/c");
        QTRY_COMPARE(lookup.source(), QStringLiteral("svc:c"));

        // The latest answers first: the older one, answering after, does not overwrite it.
        fake.hold("/h/Downloads/d");
        show(lookup, "/h/Downloads/d");
        QVERIFY(fake.started("/h/Downloads/d"));
        show(lookup, "/h/Downloads/e");
        QTRY_COMPARE(lookup.source(), QStringLiteral("svc:e"));
        fake.release("/h/Downloads/d");
        QTest::qWait(100);  // a span in which the older answer would overwrite
        QCOMPARE(lookup.source(), QStringLiteral("svc:e"));
        QCOMPARE(lookup.runsStarted(), 5);
    }

    // A row scrolled away while its read is out: the answer lands nowhere, and nothing breaks.
    void rowDestroyedMidLookup() {
        FakeReader fake;
        fake.hold("/h/Downloads/gone");
        auto lookup = std::make_unique<DownloadSourceLookup>();
        lookup->setQueues(&queues_);
        lookup->setReader(fake.reader());
        show(*lookup, "/h/Downloads/gone");
        QVERIFY(fake.started("/h/Downloads/gone"));
        lookup.reset();
        fake.release("/h/Downloads/gone");
        QTest::qWait(100);  // a span in which the answer would reach the lookup that went
        QCOMPARE(fake.read(), std::vector<std::string>{"/h/Downloads/gone"});
    }
};

QTEST_MAIN(DownloadSourceLookupTest)
#include "download_source_lookup_test.moc"
