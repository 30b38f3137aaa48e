// SPDX-License-Identifier: GPL-3.0-or-later
// The rules behind the Settings window: which picked folders may be excluded, how a picked URI
// becomes path bytes, what a feedback report carries, and when the consent prompt is due.
#include <QTest>
#include <map>

#include "app/views/settings/consent_prompt_model.h"
#include "app/views/settings/exclusion_rules.h"
#include "app/views/settings/feedback_payload.h"
#include "core/telemetry/telemetry.h"
#include "platform/gui/folder_picker.h"
#include "platform/user_defaults.h"

using namespace quillmoor;

namespace {

using Strings = std::vector<std::string>;

// A file system of links: "/home" is a link to "/var/home".
std::optional<std::string> linkedHomes(const std::string& path) {
    // The slash in the prefix test keeps whole names apart: "/home/u" becomes "/var/home/u", while
    // "/homes" would stay as it is. A path already under "/var/home" also comes back unchanged, so
    // both spellings of a home resolve to the same string.
    if (path == "/home" || path.starts_with("/home/")) return "/var" + path;
    return path;
}

// Builds a finding whose rule carries only an id and a name, with one item per path and byte
// count. Each item is marked as a directory, even where a test passes a file's path.
Finding finding(const std::string& id, const std::string& name,
                std::vector<std::pair<std::string, std::int64_t>> items) {
    Rule rule;
    rule.id = id;
    rule.name = name;
    std::vector<FindingItem> made;
    for (auto& [path, bytes] : items) {
        FindingItem item;
        item.path = path;
        item.bytes = bytes;
        item.isDirectory = true;
        made.push_back(item);
    }
    return Finding(rule, made);
}

}  // namespace

// Lets the Strings columns of the data tables travel through Qt's meta-type system to QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Strings)

class SettingsRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and then calls standardizedPath() once per row.
    void standardizedPath_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("standard");
        QTest::newRow("trailing slash") << "/home/u/Music/"
                                        << "/home/u/Music";
        QTest::newRow("dot and repeated slashes") << "/home//u/./Music"
                                                  << "/home/u/Music";
        QTest::newRow("dot-dot climbs") << "/home/u/Music/.."
                                        << "/home/u";
        QTest::newRow("above the root stays at the root") << "/../.."
                                                          << "/";
        QTest::newRow("root") << "/"
                              << "/";
        // Only a component that is exactly ".." climbs, so a prefix check on the dots would
        // wrongly turn this path into "/home/u".
        QTest::newRow("a name that only starts with dots") << "/home/u/..data"
                                                           << "/home/u/..data";
    }
    void standardizedPath() {
        QFETCH(QString, given);
        QFETCH(QString, standard);
        QCOMPARE(QString::fromStdString(settings::standardizedPath(given.toStdString())), standard);
    }

    // "excluded" is the whole list expected afterwards, the current entries included. "refused" is
    // true as soon as one picked folder is turned down, even if others from the same pick were
    // added.
    void exclusions_data() {
        QTest::addColumn<Strings>("current");
        QTest::addColumn<Strings>("picked");
        QTest::addColumn<Strings>("homes");
        QTest::addColumn<Strings>("excluded");
        QTest::addColumn<bool>("refused");
        const Strings home{"/home/u"};
        const Strings listed{"/home/u/Movies"};
        QTest::newRow("home") << Strings{} << Strings{"/home/u"} << home << Strings{} << true;
        QTest::newRow("root") << Strings{} << Strings{"/"} << home << Strings{} << true;
        // Excluding a folder above home would take home with it, so ancestors are refused like
        // home itself.
        QTest::newRow("home's parent") << Strings{} << Strings{"/home"} << home << Strings{} << true;
        // The list keeps the picked spelling, although linkedHomes resolves this path to
        // "/var/home/u/Music".
        QTest::newRow("inside home") << Strings{} << Strings{"/home/u/Music"} << home << Strings{"/home/u/Music"}
                                     << false;
        // "/home/u" is a string prefix of "/home/u2" but not its parent, so the comparison must
        // respect component boundaries.
        QTest::newRow("a sibling whose name starts like home")
            << Strings{} << Strings{"/home/u2"} << home << Strings{"/home/u2"} << false;
        // The trailing slash has to go before the duplicate check, or the same folder would be
        // listed twice.
        QTest::newRow("already listed: nothing new, nothing refused")
            << listed << Strings{"/home/u/Movies/"} << home << listed << false;
        QTest::newRow("dot-dot that lands on home")
            << Strings{} << Strings{"/home/u/Music/.."} << home << Strings{} << true;
        // One refused folder does not void the pick: the listed Movies stays first, then b and a
        // follow in the order picked, not sorted.
        QTest::newRow("home with two inside, in picked order")
            << listed << Strings{"/home/u/b", "/home/u", "/home/u/a"} << home
            << Strings{"/home/u/Movies", "/home/u/b", "/home/u/a"} << true;
        // "/srv/scan" is refused as the parent of the first home, while "/home/u/x" lies inside
        // the second and is added. Checking against a single home would miss one of the two.
        QTest::newRow("the session's home and the user's home both count")
            << Strings{} << Strings{"/srv/scan", "/home/u/x"} << Strings{"/srv/scan/home", "/home/u"}
            << Strings{"/home/u/x"} << true;
        // The picked path resolves to itself and the home "/home/u" resolves to "/var/home/u", so
        // they match only if the homes are resolved too.
        QTest::newRow("linked home under its real name")
            << Strings{} << Strings{"/var/home/u"} << home << Strings{} << true;
        // Here it is the picked side that needs resolving: "/home" becomes "/var/home", the parent
        // of the given home.
        QTest::newRow("real home's parent under the linked name")
            << Strings{} << Strings{"/home"} << Strings{"/var/home/u"} << Strings{} << true;
        QTest::newRow("inside the linked home is stored as picked")
            << Strings{} << Strings{"/var/home/u/Music"} << home << Strings{"/var/home/u/Music"} << false;
        // The lone byte E9 is not valid UTF-8. Strings holds std::string, so the byte reaches the
        // comparison without a conversion through QString that could replace it.
        QTest::newRow("a name that is not UTF-8 is kept byte for byte")
            << Strings{} << Strings{"/home/u/caf\xE9"} << home << Strings{"/home/u/caf\xE9"} << false;
    }
    void exclusions() {
        QFETCH(Strings, current);
        QFETCH(Strings, picked);
        QFETCH(Strings, homes);
        QFETCH(Strings, excluded);
        QFETCH(bool, refused);
        const auto outcome = settings::addExclusions(current, picked, homes, linkedHomes);
        QCOMPARE(outcome.excluded, excluded);
        QCOMPARE(outcome.refused, refused);
    }

    void fileUris_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QByteArray>("path");  // empty: refused
        QTest::newRow("plain") << "file:///home/u/Music" << QByteArray("/home/u/Music");
        // Escapes are decoded exactly once: "%25" gives "%" and the "50" after it stays, so the
        // name ends in "%50". A second pass would turn that into "P".
        QTest::newRow("escaped space and percent")
            << "file:///home/u/My%20Stuff%2550" << QByteArray("/home/u/My Stuff%50");
        QTest::newRow("bytes that are not UTF-8") << "file:///home/u/caf%E9" << QByteArray("/home/u/caf\xE9");
        QTest::newRow("localhost") << "file://localhost/srv" << QByteArray("/srv");
        QTest::newRow("another host") << "file://nas/srv" << QByteArray();
        QTest::newRow("another scheme") << "sftp:///home/u" << QByteArray();
        // A NUL would end the path early in any C file call, which would then act on "/home/u/a"
        // instead.
        QTest::newRow("an escaped NUL") << "file:///home/u/a%00b" << QByteArray();
    }
    void fileUris() {
        QFETCH(QString, uri);
        QFETCH(QByteArray, path);
        const auto decoded = platform::pathFromFileUri(uri);
        // An empty expected path stands for a refusal, so this checks both directions: refused
        // URIs give no value and accepted ones do. The bytes are compared only when there are any.
        QCOMPARE(decoded.has_value(), !path.isEmpty());
        if (decoded) QCOMPARE(QByteArray::fromStdString(*decoded), path);
    }

    // With no session: the fixed keys only, "no findings yet", and "none" for the folders.
    void feedbackWithoutSession() {
        // The access field is left unset here, which is what gives "unknown" in the diagnostics
        // and "Not checked yet" in the preview.
        feedback::Inputs inputs;
        inputs.device = {"1.2.3", "12.0.0", "ThinkPad"};
        inputs.systemName = "Debian GNU/Linux";
        inputs.includeFolders = true;
        const auto payload = feedback::build(inputs);
        const std::map<std::string, std::string> fixed{
            {"appVersion", "1.2.3"}, {"osVersion", "12.0.0"}, {"model", "ThinkPad"}, {"fullDiskAccess", "unknown"}};
        QCOMPARE(payload.diagnostics, fixed);
        QVERIFY(payload.folders.empty());
        // The preview shortens the version "12.0.0" to "12", while the diagnostics above keep it
        // in full.
        QCOMPARE(payload.preview,
                 (QStringList{"Quillmoor 1.2.3, Debian GNU/Linux 12, ThinkPad", "Home folder access: Not checked yet",
                              "Last scan: no findings yet", "Folders: none"}));
        // No placeholder words where the system says nothing.
        inputs.device = {"1.2.3", "0", "unknown"};
        QCOMPARE(feedback::build(inputs).preview.first(), QString("Quillmoor 1.2.3, Debian GNU/Linux"));
        // Only trailing zero parts are cut: "24.4.1" has none and stays whole, while the unknown
        // model is still left out.
        inputs.device = {"1.2.3", "24.4.1", "unknown"};
        QCOMPARE(feedback::build(inputs).preview.first(), QString("Quillmoor 1.2.3, Debian GNU/Linux 24.4.1"));
    }

    // More than 15 findings: the 15 largest, ties in the session's order; the map and the preview
    // list the same ones; folders are names below home only, and only when asked.
    void feedbackWithFindings() {
        std::vector<Finding> findings;
        for (int i = 0; i < 14; ++i)  // 20 kB down to 7 kB
            findings.push_back(finding("r" + std::to_string(i), "Rule " + std::to_string(i),
                                       {{"/home/u/Dir" + std::to_string(i) + "/x", 1'000 * (20 - i)}}));
        // Three of equal size, larger than the rest, late in the session's order.
        for (const std::string tie : {"B", "A", "C"})
            findings.push_back(finding("tie" + tie, "Tie " + tie, {{"/home/u/Tie" + tie + "/x", 50'000}}));
        // With 14 numbered rules and three ties this makes 18 findings, three over the limit. At
        // one byte this one ranks last.
        findings.push_back(finding("loose", "Loose", {{"/home/u/file.iso", 1}}));
        feedback::Inputs inputs;
        inputs.device = {"1.2.3", "12.0.0", "m"};
        inputs.access = true;
        inputs.findings = findings;
        inputs.home = "/home/u";
        const auto without = feedback::build(inputs);
        // Four fixed keys plus one for each of the 15 findings kept.
        QCOMPARE(without.diagnostics.size(), std::size_t(19));
        QCOMPARE(without.diagnostics.at("fullDiskAccess"), std::string("on"));
        QCOMPARE(without.diagnostics.at("rule.tieA"), std::string("50000"));
        // The three ties take the first places and leave twelve for the numbered rules, r0 to r11.
        // So r11 with 9 kB is the last one in and r12 with 8 kB the first one out.
        QVERIFY(without.diagnostics.contains("rule.r11"));
        QVERIFY(!without.diagnostics.contains("rule.r12"));
        QVERIFY(!without.diagnostics.contains("rule.loose"));
        QVERIFY(without.folders.empty());
        // Skips the device and access lines. The ties must come as B, A, C, the order they were
        // added in, which a sort that falls back on names or is not stable would break.
        QCOMPARE(without.preview.mid(2, 5), (QStringList{"Last scan, by category:", "  Tie B: 50 KB", "  Tie A: 50 KB",
                                                         "  Tie C: 50 KB", "  Rule 0: 20 KB"}));
        // Three lines come before the findings: device, access and the category heading. No
        // folders line follows, since folders were not asked for.
        QCOMPARE(without.preview.size(), 3 + 15);
        QVERIFY(!without.preview.last().startsWith("Folders"));

        inputs.includeFolders = true;
        const auto with = feedback::build(inputs);
        // Asking for folders must not change the diagnostics; the names travel only in their own
        // list and in the preview.
        QCOMPARE(with.diagnostics, without.diagnostics);
        // The folders stop at ten although 15 findings are reported: the three ties, then Dir0 to
        // Dir6. Each name is the first component below home, so "/home/u/TieB/x" gives "TieB".
        QCOMPARE(with.folders, (std::vector<std::string>{"TieB", "TieA", "TieC", "Dir0", "Dir1", "Dir2", "Dir3", "Dir4",
                                                         "Dir5", "Dir6"}));
        QCOMPARE(with.preview.last(),
                 QStringLiteral("Folders: TieB, TieA, TieC, Dir0, Dir1, Dir2, Dir3, Dir4, Dir5, Dir6"));
        for (const auto& name : with.folders) QVERIFY(name.find('/') == std::string::npos);
    }

    // In a test build only a stored true stops the prompt; a missing key, false or a value of
    // another type leaves it due.
    void consentDue_data() {
        QTest::addColumn<bool>("testBuild");
        QTest::addColumn<QVariant>("asked");  // invalid: missing
        QTest::addColumn<bool>("due");
        QTest::newRow("test build, never asked") << true << QVariant() << true;
        QTest::newRow("test build, asked false") << true << QVariant(false) << true;
        QTest::newRow("test build, answered") << true << QVariant(true) << false;
        QTest::newRow("test build, asked is not a bool") << true << QVariant(QStringLiteral("yes")) << true;
        QTest::newRow("other build, never asked") << false << QVariant() << false;
    }
    void consentDue() {
        QFETCH(bool, testBuild);
        QFETCH(QVariant, asked);
        QFETCH(bool, due);
        // A new store for each row, so no answer carries over from the row before.
        const auto defaults = platform::UserDefaults::inMemory();
        // An invalid QVariant matches neither this check nor the next, which leaves the key
        // missing. The string case stores a value of the wrong type on purpose.
        if (asked.typeId() == QMetaType::Bool) defaults->set(Telemetry::askedKey, asked.toBool());
        if (asked.typeId() == QMetaType::QString) defaults->set(Telemetry::askedKey, asked.toString().toStdString());
        QCOMPARE(ConsentPromptModel::due(testBuild, *defaults), due);
    }
};

// These rules need no window, so the test runs on a QCoreApplication and works without a display.
QTEST_GUILESS_MAIN(SettingsRulesTest)
#include "settings_rules_test.moc"
