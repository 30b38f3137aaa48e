// SPDX-License-Identifier: GPL-3.0-or-later
// The in-app preview: what it makes of each kind of item, never blocking or following a link.

#include "app/components/files/file_preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "popup_heard.h"
#include "qml_harness.h"
#include "test_support/temp_folder.h"

using namespace quillmoor;
using Kind = FilePreview::Kind;

namespace {

std::string write(const QTemporaryDir& dir, const QByteArray& name, const QByteArray& data) {
    const QByteArray path = QFile::encodeName(dir.path()) + "/" + name;
    FILE* f = std::fopen(path.constData(), "wb");
    std::fwrite(data.constData(), 1, std::size_t(data.size()), f);
    std::fclose(f);
    return path.toStdString();
}

QByteArray png(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

}  // namespace

class FilePreviewTest : public QObject {
    Q_OBJECT

private slots:
    void kinds() {
        test::TempFolder dir;
        const auto text = write(dir, "notes.txt", "Größe: 12 MB\nline two\n");
        const auto image = write(dir, "photo.png", png({40, 30}));
        const auto misnamed = write(dir, "photo.txt", png({4, 3}));
        const auto binary = write(dir, "blob.bin",
                                  QByteArray("\x7f"
                                             "ELF\0\0\1",
                                             7));
        const auto latin1 = write(dir, "caf\xe9.txt", "caf\xe9 au lait");
        const auto folder = (dir.path() + "/folder").toStdString();
        QDir().mkpath(QString::fromStdString(folder));
        const auto link = (dir.path() + "/link.txt").toStdString();
        QVERIFY(::symlink(text.c_str(), link.c_str()) == 0);
        const auto fifo = (dir.path() + "/pipe.txt").toStdString();
        QVERIFY(::mkfifo(fifo.c_str(), 0600) == 0);

        struct Case {
            const char* name;
            std::string path;
            Kind kind;
        };
        const std::vector<Case> cases{
            {"text", text, Kind::text},
            {"image", image, Kind::image},
            {"an image whatever its name", misnamed, Kind::image},
            {"binary", binary, Kind::other},
            {"text that is not UTF-8, in a name that is not either", latin1, Kind::other},
            {"folder", folder, Kind::folder},
            {"a link is not followed", link, Kind::other},
            {"a FIFO never blocks", fifo, Kind::other},
            {"gone", dir.path().toStdString() + "/gone", Kind::missing},
        };
        for (const auto& c : cases) {
            const auto p = inspectFile(c.path);
            QVERIFY2(p.kind == c.kind, c.name);
        }
        const auto t = inspectFile(text);
        QCOMPARE(t.text, QStringLiteral("Größe: 12 MB\nline two\n"));
        QVERIFY(!t.truncated);
        QCOMPARE(inspectFile(link).typeName, QStringLiteral("Symbolic link"));
    }

    // A long text shows its beginning, cut on a character boundary.
    void longTextIsCut() {
        test::TempFolder dir;
        QByteArray data(qsizetype(previewTextBytes) - 1, 'a');
        data += "é and more";  // the "é" straddles the end of what is read
        const auto p = inspectFile(write(dir, "long.txt", data));
        QVERIFY(p.kind == Kind::text);
        QVERIFY(p.truncated);
        QCOMPARE(p.text.size(), qsizetype(previewTextBytes) - 1);
    }

    void imagesAreBounded() {
        test::TempFolder dir;
        const auto path = write(dir, "big.png", png({400, 200}));
        QCOMPARE(loadPreviewImage(path, {100, 100}).size(), QSize(100, 50));
        QCOMPARE(loadPreviewImage(path, {}).size(), QSize(400, 200));  // never enlarged
        QVERIFY(loadPreviewImage(write(dir, "x.png", "not an image"), {}).isNull());
        PreviewImageProvider provider;
        QSize size;
        const QString id = QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
        QCOMPARE(provider.requestImage(id, &size, {40, 40}).size(), QSize(40, 20));
        QCOMPARE(size, QSize(40, 20));
    }

    // A file the desktop has made a thumbnail of shows that thumbnail: the large one first, only
    // when made for this version of the file, found by the MD5 of the file's escaped URI.
    void desktopThumbnails() {
        test::TempFolder dir;
        test::TempFolder cache;
        const std::string video = write(dir, "clip \xc3\xa9 1.mov",
                                        QByteArray("\0\0\0\x18"
                                                   "ftypqt  ",
                                                   12));
        const QByteArray uri = "file://" + QFile::encodeName(dir.path()) + "/clip%20%C3%A9%201.mov";
        const QString name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
        struct stat st {};
        QVERIFY(::stat(video.c_str(), &st) == 0);
        const auto thumbnail = [&](const char* size, std::int64_t mtime) {
            QDir().mkpath(cache.path() + "/thumbnails/" + size);
            QImage image(32, 18, QImage::Format_RGB32);
            image.fill(Qt::blue);
            image.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
            const QString path = cache.path() + "/thumbnails/" + size + "/" + name;
            image.save(path, "PNG");
            return path.toStdString();
        };
        const std::string home = cache.path().toStdString();
        QCOMPARE(sharedThumbnail(video, st.st_mtim.tv_sec, home), std::string());
        thumbnail("normal", st.st_mtim.tv_sec - 60);  // of an older version of the file
        QCOMPARE(sharedThumbnail(video, st.st_mtim.tv_sec, home), std::string());
        const std::string normal = thumbnail("normal", st.st_mtim.tv_sec);
        QCOMPARE(sharedThumbnail(video, st.st_mtim.tv_sec, home), normal);
        const std::string large = thumbnail("large", st.st_mtim.tv_sec);
        QCOMPARE(sharedThumbnail(video, st.st_mtim.tv_sec, home), large);
        QCOMPARE(sharedThumbnail("relative.mov", st.st_mtim.tv_sec, home), std::string());
        // The preview shows it as an image, still named and sized as the video.
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const auto p = inspectFile(video);
        qunsetenv("XDG_CACHE_HOME");
        QVERIFY(p.kind == Kind::image);
        QCOMPARE(p.thumbnail, large);
        QCOMPARE(p.bytes, 12);
    }

    // The model answers off the GUI thread and only for the item it still shows.
    void tileWords() {
        const std::pair<QString, QString> cases[] = {
            {"clip.mov", "MOV"}, {"archive.tar.gz", "GZ"}, {".bashrc", "File"},
            {"README", "File"},  {"trailing.", "File"},    {"été.pdf", "PDF"},
        };
        for (const auto& [name, word] : cases) QCOMPARE(fileTileWord(name), word);
    }

    void model() {
        test::TempFolder dir;
        const auto text = write(dir, "a b.txt", "hello");
        const auto image = write(dir, "p.png", png({4, 4}));
        WorkQueues queues;
        FilePreviewModel model;
        model.setQueues(&queues);
        QCOMPARE(model.kind(), QString());
        model.setEncodedPath(QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding("/")));
        QCOMPARE(model.kind(), QStringLiteral("loading"));
        QCOMPARE(model.name(), QStringLiteral("a b.txt"));
        // Switched before the answer came: the first answer is dropped.
        model.setEncodedPath(QString::fromLatin1(QByteArray::fromStdString(image).toPercentEncoding("/")));
        QTRY_COMPARE(model.kind(), QStringLiteral("image"));
        QVERIFY(model.imageSource().startsWith(QLatin1String("image://preview/")));
        QVERIFY(model.details().contains(QStringLiteral(" · ")));
        model.setEncodedPath({});
        QCOMPARE(model.kind(), QString());
    }

    // The preview is heard by the item's name, described by its details, as it opens; closed, the
    // keyboard is back on what opened it.
    void heardAndClosedBackToItsOpener() {
        QTemporaryDir dir;
        testing::QmlHarness h;
        QObject* preview = nullptr;
        openByKeyboard(h, write(dir, "a b.txt", "hello"), preview);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!h.item("previewDetails")->property("text").toString().isEmpty());
        QCOMPARE(
            testing::heardPopup(preview),
            testing::dialogHeard(QStringLiteral("a b.txt"), h.item("previewDetails")->property("text").toString()));
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTRY_VERIFY(!preview->property("visible").toBool());
        QTRY_VERIFY(h.item("opener")->hasActiveFocus());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Closed by Space (the owner lets the item go at once), the preview fades out still named and
    // described by its item: a screen reader never hears it renamed or emptied as it goes.
    void heardWholeAsItFades() {
        QTemporaryDir dir;
        testing::QmlHarness h;
        QObject* preview = nullptr;
        openByKeyboard(h, write(dir, "a b.txt", "hello"), preview);
        if (QTest::currentTestFailed()) return;
        const testing::HeardPopup open = testing::heardPopup(preview);
        QCOMPARE(open.name, QStringLiteral("a b.txt"));
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QVERIFY(preview->property("visible").toBool());  // fading out
        int looks = 0;
        while (preview->property("visible").toBool()) {
            const testing::HeardPopup heard = testing::heardPopup(preview);
            QCOMPARE(heard.name, open.name);
            QCOMPARE(heard.description, open.description);
            ++looks;
            QTest::qWait(10);
        }
        QVERIFY(looks > 0);
        QTRY_VERIFY(h.item("opener")->hasActiveFocus());
        // Closed, it lets the item go.
        QCOMPARE(preview->property("model").value<FilePreviewModel*>()->encodedPath(), QString());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

private:
    // Loads a button that opens the preview of `file`, opens it by Space on the button and waits
    // for its text: `preview` is the open preview.
    void openByKeyboard(testing::QmlHarness& h, const std::string& file, QObject*& preview) {
        QVERIFY(h.load(QStringLiteral(
            "Item {\n"
            "  width: 800; height: 600\n"
            "  property string path\n"
            "  BorderedButton { objectName: 'opener'; text: 'Preview'; onClicked: preview.encodedPath = parent.path }\n"
            "  FilePreview { id: preview; onDismissed: encodedPath = '' }\n"
            "}")));
        h.root()->setProperty("path", QString::fromLatin1(QByteArray::fromStdString(file).toPercentEncoding("/")));
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        h.item("opener")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        preview = h.root()->findChild<QObject*>("filePreview");
        QVERIFY(preview);
        QTRY_VERIFY(preview->property("opened").toBool());
        QTRY_COMPARE(preview->property("model").value<FilePreviewModel*>()->kind(), QStringLiteral("text"));
    }
};

QTEST_MAIN(FilePreviewTest)
#include "file_preview_test.moc"
