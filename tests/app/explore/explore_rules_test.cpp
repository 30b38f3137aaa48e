// SPDX-License-Identifier: GPL-3.0-or-later
// The explore screen's rules: the chart's keys, the list cursor, the whole-disk root, arc tints,
// names and read-outs, the footer's texts and the row keys.
#include "app/views/explore/explore_rules.h"

#include <QTest>
#include <set>

#include "app/components/strips/pick_outcome.h"
#include "app/components/text/formatters.h"

using namespace quillmoor;
using Segment = Explore::Segment;
using Key = ExploreRules::Key;
using Outcome = ExploreRules::KeyOutcome;

Q_DECLARE_METATYPE(Key)
Q_DECLARE_METATYPE(Outcome)

namespace {

Segment arc(int ring, double start, double end, std::optional<std::string> path,
            std::optional<std::string> parent = std::nullopt, int rank = 0) {
    return Segment{ring, start, end, std::move(path), std::move(parent), 100, rank};
}

// 0 /r/a, 1 /r/b, 2 the ring-0 remainder; 3 and 4 under /r/a, 5 under /r/b.
const std::vector<Segment> chart{
    arc(0, 0, 0.5, "/r/a"),           arc(0, 0.5, 0.9, "/r/b", {}, 1),       arc(0, 0.9, 1, std::nullopt, {}, 2),
    arc(1, 0, 0.3, "/r/a/x", "/r/a"), arc(1, 0.3, 0.5, "/r/a/y", "/r/a", 1), arc(1, 0.5, 0.7, "/r/b/z", "/r/b")};

SizeNode node(std::string path, std::int64_t bytes, std::vector<SizeNode> children = {}) {
    return SizeNode{std::move(path), bytes, std::move(children)};
}

Outcome focus(int i) {
    Outcome o;
    o.focus = i;
    return o;
}
Outcome zoomTo(std::string path) {
    Outcome o;
    o.zoom = std::move(path);
    return o;
}
Outcome flag(bool zoomOut) {
    Outcome o;
    (zoomOut ? o.zoomOut : o.clearFocus) = true;
    return o;
}

}  // namespace

class ExploreRulesTest : public QObject {
    Q_OBJECT

private slots:
    void chartKeys_data() {
        QTest::addColumn<Key>("key");
        QTest::addColumn<int>("focused");  // -1 none
        QTest::addColumn<bool>("empty");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("Escape zooms out") << Key::escape << 3 << false << flag(true);
        QTest::newRow("Return on a ring-1 arc zooms into it") << Key::enter << 3 << false << zoomTo("/r/a/x");
        QTest::newRow("Return on a remainder does nothing") << Key::enter << 2 << false << Outcome{};
        QTest::newRow("Return without focus does nothing") << Key::enter << -1 << false << Outcome{};
        QTest::newRow("first arrow focuses arc 0 without moving") << Key::right << -1 << false << focus(0);
        QTest::newRow("focus outside the arcs counts as none") << Key::up << 9 << false << focus(0);
        QTest::newRow("an empty chart clears focus") << Key::left << -1 << true << flag(false);
        QTest::newRow("Right steps along ring 0") << Key::right << 0 << false << focus(1);
        QTest::newRow("Right wraps on ring 0 through the remainder") << Key::right << 2 << false << focus(0);
        QTest::newRow("Left wraps from the first to the last") << Key::left << 0 << false << focus(2);
        QTest::newRow("Right on ring 1's last wraps to ring 1's first") << Key::right << 5 << false << focus(3);
        QTest::newRow("Left on ring 1's first wraps to its last") << Key::left << 3 << false << focus(5);
        QTest::newRow("Up goes to the first child") << Key::up << 1 << false << focus(5);
        QTest::newRow("Up on a remainder does nothing") << Key::up << 2 << false << Outcome{};
        QTest::newRow("Up on ring 1 does nothing") << Key::up << 4 << false << Outcome{};
        QTest::newRow("Down goes to the parent") << Key::down << 4 << false << focus(0);
        QTest::newRow("Down on ring 0 does nothing") << Key::down << 1 << false << Outcome{};
    }
    void chartKeys() {
        QFETCH(Key, key);
        QFETCH(int, focused);
        QFETCH(bool, empty);
        QFETCH(Outcome, outcome);
        const auto got = ExploreRules::key(key, focused < 0 ? std::nullopt : std::optional(focused),
                                           empty ? std::vector<Segment>{} : chart);
        QVERIFY(got == outcome);
    }

    void aRingOfOneKeepsItsFocus() {
        const std::vector<Segment> one{arc(0, 0, 1, "/r/a")};
        QVERIFY(ExploreRules::key(Key::right, 0, one) == focus(0));
        QVERIFY(ExploreRules::key(Key::left, 0, one) == focus(0));
    }

    void listCursor() {
        const std::vector<QString> keys{"a", "b", "c"};
        const auto step = [&](std::optional<QString> at, bool down) {
            return ExploreRules::stepCursor(at, keys, down);
        };
        QCOMPARE(step(std::nullopt, true), QString("a"));
        QCOMPARE(step(std::nullopt, false), QString("c"));
        QCOMPARE(step(QString("gone"), true), QString("a"));
        QCOMPARE(step(QString("gone"), false), QString("c"));
        QCOMPARE(step(QString("a"), true), QString("b"));
        QCOMPARE(step(QString("c"), true), QString("c"));
        QCOMPARE(step(QString("a"), false), QString("a"));
        QCOMPARE(step(QString("b"), false), QString("a"));
        QVERIFY(!ExploreRules::stepCursor(QString("a"), {}, true));
    }

    void litRow() {
        QCOMPARE(ExploreRules::lit(1, chart), std::optional<std::string>("/r/b"));
        QCOMPARE(ExploreRules::lit(4, chart), std::optional<std::string>("/r/a"));
        QVERIFY(!ExploreRules::lit(2, chart));
        QVERIFY(!ExploreRules::lit(6, chart));
        QVERIFY(!ExploreRules::lit(std::nullopt, chart));
        QCOMPARE(ExploreRules::ringZeroIndex(chart, "/r/b"), std::optional(1));
        QVERIFY(!ExploreRules::ringZeroIndex(chart, "/r/a/x"));
    }

    void wholeDiskRoot() {
        const SizeNode home = node("/home/me", 500, {node("/home/me/a", 500)});
        const std::map<std::string, SizeNode> loaded{
            {"/opt", node("/opt", 700)}, {"/srv", node("/srv", 500)}, {"/var", node("/var", 500)}};
        // Nothing walked yet: the home tree alone.
        const SizeNode before = ExploreRules::wholeDiskRoot(home, {"/opt", "/usr"}, {});
        QCOMPARE(before.path, std::string());
        QCOMPARE(before.bytes, 500);
        QCOMPARE(before.children.size(), std::size_t(1));
        QVERIFY(before.children[0] == home);
        // Walked roots join, largest first, equal sizes by path; unlisted ones stay out.
        const SizeNode after = ExploreRules::wholeDiskRoot(home, {"/srv", "/opt", "/usr"}, loaded);
        std::vector<std::string> order;
        for (const auto& c : after.children) order.push_back(c.path);
        QCOMPARE(order, (std::vector<std::string>{"/opt", "/home/me", "/srv"}));
        QCOMPARE(after.bytes, 1700);
        QCOMPARE(ExploreRules::rootsOutsideHome({"/usr", "/home/me", "/home/me/x", "/home/meander"}, "/home/me"),
                 (std::vector<std::string>{"/usr", "/home/meander"}));
    }

    void tints_data() {
        QTest::addColumn<int>("segment");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("hue");  // -1 grey
        QTest::addColumn<int>("shade");
        QTest::newRow("a top folder at the root, unshaded") << 1 << false << 4 << 0;
        QTest::newRow("once zoomed, ring 0 steps by rank") << 1 << true << 4 << 1;
        QTest::newRow("ring 1 shades after its rank") << 4 << false << 2 << 2;
        QTest::newRow("the ring-0 remainder is the plain grey of the list's rest row") << 2 << true << -1 << 0;
        QTest::newRow("a ring-1 remainder is grey after its rank") << 6 << false << -1 << 2;
        QTest::newRow("no top folder fits: grey") << 7 << false << -1 << 0;
        QTest::newRow("a kept shade wins over the rank on ring 0") << 0 << true << 2 << 5;
        QTest::newRow("and on ring 1") << 3 << false << 2 << 5;
        QTest::newRow("at the root ring 0 stays unshaded whatever is kept") << 0 << false << 2 << 0;
    }
    void tints() {
        QFETCH(int, segment);
        QFETCH(bool, zoomed);
        QFETCH(int, hue);
        QFETCH(int, shade);
        std::vector<Segment> s = chart;
        s.push_back(arc(1, 0.7, 0.8, std::nullopt, "/r/b", 1));
        s.push_back(arc(0, 0, 1, "/elsewhere"));
        const std::map<std::string, int> hues{{"/r/a", 2}, {"/r/b", 4}};
        const std::map<std::string, int> kept{{"/r/a", 5}, {"/r/a/x", 5}};
        const auto t = ExploreRules::tint(s[std::size_t(segment)], hues, zoomed, kept);
        QCOMPARE(t.hue.value_or(-1), hue);
        QCOMPARE(t.shade, shade);
    }

    // A folder keeps its shade, so its colour, while it stays on screen; the ranks around it may change.
    void shadesAreKeptByPath() {
        using Shades = std::map<std::string, int>;
        const Segment a = arc(0, 0, 0.4, "/r/a"), b = arc(0, 0.4, 0.7, "/r/b", {}, 1),
                      c = arc(0, 0.7, 0.9, "/r/c", {}, 2), rest = arc(0, 0.9, 1, std::nullopt, {}, 3),
                      x = arc(1, 0, 0.2, "/r/a/x", "/r/a"), z = arc(1, 0.4, 0.6, "/r/b/z", "/r/b");
        const auto ranked = [](Segment s, int rank) {
            s.rank = rank;
            return s;
        };
        const struct {
            const char* what;
            std::vector<Segment> segments;
            Shades kept;
            bool zoomed;
            Shades shades;
        } cases[] = {
            {"nothing kept: by rank, ring 1 from 1",
             {a, b, c, rest, x, z},
             {},
             true,
             {{"/r/a", 0}, {"/r/b", 1}, {"/r/c", 2}, {"/r/a/x", 1}, {"/r/b/z", 1}}},
            {"the folder before them leaves: the others keep theirs",
             {ranked(b, 0), ranked(c, 1), ranked(rest, 2), z},
             {{"/r/a", 0}, {"/r/b", 1}, {"/r/c", 2}, {"/r/a/x", 1}, {"/r/b/z", 1}},
             true,
             {{"/r/b", 1}, {"/r/c", 2}, {"/r/b/z", 1}}},
            {"it comes back: its rank's shade is free again",
             {a, b, c, rest, x, z},
             {{"/r/b", 1}, {"/r/c", 2}, {"/r/b/z", 1}},
             true,
             {{"/r/a", 0}, {"/r/b", 1}, {"/r/c", 2}, {"/r/a/x", 1}, {"/r/b/z", 1}}},
            {"a newcomer whose rank's shade is held takes the first free one",
             {a, arc(0, 0.4, 0.5, "/r/d", {}, 1), ranked(b, 2)},
             {{"/r/a", 0}, {"/r/b", 1}},
             true,
             {{"/r/a", 0}, {"/r/d", 2}, {"/r/b", 1}}},
            {"on ring 1 the first free one from 1",
             {a, arc(1, 0, 0.1, "/r/a/y", "/r/a"), ranked(x, 1)},
             {{"/r/a", 0}, {"/r/a/x", 1}},
             true,
             {{"/r/a", 0}, {"/r/a/y", 2}, {"/r/a/x", 1}}},
            {"siblings under another parent do not clash",
             {a, b, x, z},
             {{"/r/a/x", 1}},
             true,
             {{"/r/a", 0}, {"/r/b", 1}, {"/r/a/x", 1}, {"/r/b/z", 1}}},
            {"at the root ring 0 is unshaded, ring 1 kept",
             {a, b, x, z},
             {{"/r/a/x", 4}},
             false,
             {{"/r/a/x", 4}, {"/r/b/z", 1}}},
            {"paths no longer shown drop out; a rank past the palette wraps",
             {a, arc(0, 0.4, 0.5, "/r/new", {}, 9)},
             {{"/r/a", 0}, {"/r/h1", 1}, {"/r/h2", 2}},
             true,
             {{"/r/a", 0}, {"/r/new", 1}}},
        };
        for (const auto& k : cases) {
            const Shades got = ExploreRules::keptShades(k.segments, k.kept, k.zoomed);
            QVERIFY2(got == k.shades, k.what);
        }
        // All eight held by siblings still shown: a newcomer takes its rank's, wrapped.
        std::vector<Segment> full;
        Shades held;
        for (int i = 0; i < 8; ++i) {
            full.push_back(arc(0, i / 10.0, (i + 1) / 10.0, "/r/" + std::to_string(i), {}, i));
            held["/r/" + std::to_string(i)] = 7 - i;
        }
        full.push_back(arc(0, 0.8, 0.9, "/r/late", {}, 10));
        QCOMPARE(ExploreRules::keptShades(full, held, true).at("/r/late"), 2);
    }

    void namesAndLabels() {
        const std::vector<std::string> roots{"/opt", "/home/other"};
        QCOMPARE(ExploreRules::name("/opt", "/home/me", roots), QString("/opt"));
        QCOMPARE(ExploreRules::name("/opt/tools", "/home/me", roots), QString("tools"));
        QCOMPARE(ExploreRules::name("/home/me", "/home/me", {"/home/me"}), QString("me"));
        QCOMPARE(ExploreRules::name("/home/me/bad\xff", "/home/me", {}), QString("bad\uFFFD"));
        QCOMPARE(ExploreRules::label(arc(0, 0, 1, std::nullopt), "/home/me", roots, {}),
                 QString("Other: small folders and loose files"));
        QCOMPARE(ExploreRules::label(arc(0, 0, 1, std::nullopt), "/home/me", roots, {}, "Other: loose files"),
                 QString("Other: loose files"));
        QCOMPARE(ExploreRules::label(arc(1, 0, 1, std::nullopt, "/home/me/Downloads"), "/home/me", roots, {}),
                 QString("Small items in Downloads"));
        QCOMPARE(ExploreRules::label(arc(0, 0, 1, "/home/me/.config"), "/home/me", roots, {}),
                 QString(".config, hidden"));
    }

    void readOut() {
        using Item = std::optional<std::pair<std::optional<std::string>, std::int64_t>>;
        const auto line = [](Item item, std::string root, bool atRoot) {
            const auto l = ExploreRules::hoverLine(item, root, atRoot, {}, {}, "loose files");
            return l.lead + "|" + l.name + "|" + l.tail + (l.note.isEmpty() ? QString() : "|" + l.note);
        };
        QCOMPARE(line(std::nullopt, "/Users/me", true), QString("Click a ring to zoom in||"));
        QCOMPARE(line(std::nullopt, "/Users/me", false), QString("Click the centre to go back||"));
        // A remainder names its folder: the inner ring's is the "Other" of the folder in view, what
        // it holds on the line under it; an outer-ring one the small items of the folder under it.
        const QString two = " \u00B7\u00A0" + unbreakable(formatBytes(2'000'000));
        QCOMPARE(line(Item({std::nullopt, 2'000'000}), "/Users/me", true),
                 "Hovering: Other in |your home folder|" + two + "|loose files");
        QCOMPARE(
            ExploreRules::hoverLine(Item({std::nullopt, 2'000'000}), "/Users/me", false, "/Users/me/Library/Caches")
                .name,
            QString("Library \u203A Caches"));
        const auto disk = ExploreRules::hoverLine(Item({std::nullopt, 2'000'000}), "", true, "");
        QCOMPARE(disk.lead + disk.name, QString("Hovering: Other on the whole disk"));
        const auto outer = ExploreRules::hoverLine(Item({std::nullopt, 2'000'000}), "/Users/me", true, "/Users/me",
                                                   "/Users/me/Downloads");
        QCOMPARE(outer.lead + "|" + outer.name + "|" + outer.tail, "Hovering: |Small items in Downloads|" + two);
        QCOMPARE(line(Item({"/Users/me/Library/Caches", 5}), "/Users/me", false),
                 "Hovering: |Library \u203A Caches| \u00B7\u00A0" + unbreakable(formatBytes(5)));
        QCOMPARE(ExploreRules::relativeName("/opt/tools", ""), QString("opt \u203A tools"));
        // The list's last row reads out what it is, its folder and its own figure.
        const auto rest = [&](std::string root, std::string inView) {
            const auto l = ExploreRules::restLine("Loose files", 2'000'000, root, inView);
            return l.lead + "|" + l.name + "|" + l.tail + (l.note.isEmpty() ? QString() : "|" + l.note);
        };
        QCOMPARE(rest("/Users/me", "/Users/me"), "Hovering: Loose files in |your home folder|" + two);
        QCOMPARE(rest("/Users/me", "/Users/me/Library/Caches"),
                 "Hovering: Loose files in |Library \u203A Caches|" + two);
        QCOMPARE(rest("", ""), "Hovering: Loose files on |the whole disk|" + two);
    }

    // "Other" of the folder in view is the inner ring's remainder, item for item and byte for
    // byte: the children without an arc of their own and the bytes none of them holds.
    void otherIsTheInnerRemainder_data() {
        QTest::addColumn<qint64>("folder");
        QTest::addColumn<QList<qint64>>("children");
        QTest::addColumn<qint64>("unlisted");
        QTest::addColumn<QString>("text");
        // 1/360 of 360,000 is 1,000: 999 is too small for an arc. Unread, the folder may hold
        // folders or files beside what is listed.
        QTest::newRow("small folders and unlisted bytes") << qint64(360'000) << QList<qint64>{350'000, 1'000, 999, 500}
                                                          << qint64(7'501) << "Other: small folders and loose files";
        QTest::newRow("unlisted bytes only")
            << qint64(360'000) << QList<qint64>{300'000} << qint64(60'000) << "Other: small folders and loose files";
        QTest::newRow("one small folder, nothing unlisted")
            << qint64(360'000) << QList<qint64>{359'001, 999} << qint64(0) << "Other: small folders";
        QTest::newRow("children beyond their folder: nothing unlisted")
            << qint64(100) << QList<qint64>{90, 20} << qint64(0) << "Other: the folder itself";
    }
    void otherIsTheInnerRemainder() {
        QFETCH(qint64, folder);
        QFETCH(QList<qint64>, children);
        QFETCH(qint64, unlisted);
        QFETCH(QString, text);
        SizeNode node{"/r", folder, {}};
        for (int i = 0; i < children.size(); ++i)
            node.children.push_back({"/r/c" + std::to_string(i), children[i], {}});
        const auto shown = Explore::cut(node, {});
        const auto segments = Explore::layout(shown);
        const auto other = ExploreRules::other(shown, segments);
        QCOMPARE(other.unlisted, unlisted);
        std::int64_t remainder = 0;
        for (const auto& s : segments)
            if (s.ring == 0 && !s.path) remainder = s.bytes;
        QCOMPARE(other.bytes, remainder);
        QCOMPARE(ExploreRules::otherRowText(other), text);
    }

    // What "Other" holds, as the folder's read tells it: folders without an arc of their own and
    // folders the scan's tree left out are small folders; files listed without an arc and the
    // folder's own files are loose files. The list's last row holds only what has no row, so the
    // rows and it add up to the folder, and it says what that alone is.
    void otherSaysWhatItHolds_data() {
        QTest::addColumn<QStringList>("listed");  // the folder's listed items: "name:bytes", a file ends ".f"
        QTest::addColumn<QStringList>("onDisk");  // what the read found beside them: a file ends ".f"
        QTest::addColumn<qint64>("unlisted");     // the bytes no listed item holds
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rest");  // the list's last row; none when nothing is unlisted
        // 1/360 of 360,000 is 1,000: a 999-byte item has no arc.
        QTest::newRow("only small folders: listed and left out of the tree")
            << QStringList{"big:350000", "s1:999", "s2:999"} << QStringList{"tiny"} << qint64(8'002)
            << "Other: small folders"
            << "Folders under 1 MB";
        QTest::newRow("only small folders: those the tree left out (the top level)")
            << QStringList{"big:350000"} << QStringList{"config", "desktop"} << qint64(10'000) << "Other: small folders"
            << "Folders under 1 MB";
        QTest::newRow("only loose files: the folder's own")
            << QStringList{"big:350000"} << QStringList{"notes.f", "todo.f"} << qint64(10'000) << "Other: loose files"
            << "Loose files";
        QTest::newRow("only loose files: a listed file without an arc")
            << QStringList{"big:359001", "film.f:999"} << QStringList{} << qint64(0) << "Other: loose files"
            << QString();
        QTest::newRow("both in Other, its small folders all listed")
            << QStringList{"big:350000", "s1:999"} << QStringList{"notes.f"} << qint64(9'001)
            << "Other: small folders and loose files"
            << "Loose files";
        QTest::newRow("both, left out of the tree") << QStringList{"big:350000"} << QStringList{"tiny", "notes.f"}
                                                    << qint64(10'000) << "Other: small folders and loose files"
                                                    << "Loose files and folders under 1 MB";
        QTest::newRow("many small items, each listed")
            << QStringList{"big:320000", "s1:999", "s2:999", "s3:999", "s4:999",
                           "s5:999",     "s6:999", "s7:999", "s8:999", "f9.f:999"}
            << QStringList{} << qint64(31'009) << "Other: small folders and loose files"
            << "The folder itself";
        QTest::newRow("neither: the folder's own entry")
            << QStringList{"big:355904"} << QStringList{} << qint64(4'096) << "Other: the folder itself"
            << "The folder itself";
    }
    void otherSaysWhatItHolds() {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, onDisk);
        QFETCH(qint64, unlisted);
        QFETCH(QString, text);
        QFETCH(QString, rest);
        SizeNode node{"/r", 360'000, {}};
        ExploreRules::FolderContents contents;
        std::set<std::string, std::less<>> files;
        for (const QString& item : listed) {
            const std::string name = item.section(':', 0, 0).toStdString();
            node.children.push_back({"/r/" + name, item.section(':', 1).toLongLong(), {}});
            if (name.ends_with(".f"))
                ++contents.others;
            else
                contents.folders.insert(name);
        }
        for (const QString& item : onDisk) {
            if (item.endsWith(".f"))
                ++contents.others;
            else
                contents.folders.insert(item.toStdString());
        }
        const auto shown = Explore::cut(node, {});
        const auto segments = Explore::layout(shown);
        const auto other = ExploreRules::other(shown, segments, files, contents);
        QCOMPARE(other.unlisted, unlisted);
        QCOMPARE(ExploreRules::otherRowText(other), text);
        // The rows and the last row add up to the folder; the chart's "Other" may hold more.
        std::int64_t rows = 0;
        for (const auto& child : shown.children) rows += child.item.bytes;
        QCOMPARE(rows + other.unlisted, node.bytes);
        QVERIFY(other.bytes >= other.unlisted);
        if (!rest.isEmpty()) QCOMPARE(ExploreRules::restRowText(other), rest);
        // The read-out of the chart's remainder says the same.
        const auto line = ExploreRules::hoverLine(std::pair{std::optional<std::string>(), other.bytes}, "/", false,
                                                  "/r", {}, ExploreRules::otherHolds(other));
        QCOMPARE("Other: " + line.note, text);
        QCOMPARE(line.lead + line.name, QString("Hovering: Other in r"));
    }

    // The read-out's name cut to what fits: whole; else the folders give way, the outermost first;
    // once they are gone, the item's name is cut in its middle, keeping its start and its end.
    // Here a name fits when the read-out (lead "Hovering: ", 10 characters, and a tail of 9) is at
    // most `width` characters.
    void aReadOutNameIsCutFoldersFirst_data() {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        const QStringList deep{"Documents", "Reports", "2024", "annual_report_final_v3b.pdf"};
        const QString gone = QStringLiteral("\u2026 \u203A ");
        const QString to = QStringLiteral(" \u203A ");
        // The whole path is 56 characters, the read-out 75.
        QTest::newRow("whole") << deep << 75 << deep.join(to);
        QTest::newRow("the outermost folder gone") << deep << 74 << gone + "Reports" + to + "2024" + to + deep.last();
        QTest::newRow("two folders gone") << deep << 66 << gone + "2024" + to + deep.last();
        QTest::newRow("every folder gone, the name whole") << deep << 50 << gone + deep.last();
        QTest::newRow("the name cut in its middle") << deep << 39 << gone + "annual_r\u2026v3b.pdf";
        QTest::newRow("the name cut to its ends") << deep << 26 << gone + "a\u2026f";
        QTest::newRow("nothing fits") << deep << 3 << gone + "\u2026";
        QTest::newRow("an item of the top level: no folder to give way")
            << QStringList{"annual_report_final_v3b.pdf"} << 30 << "annua\u2026b.pdf";
        // A name isolated for its direction stays isolated, its letters cut inside.
        QTest::newRow("a right-to-left name")
            << QStringList{"\u2068\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\u2069"} << 25
            << "\u2068\u05E9\u05DC\u2026\u05DD\u2069";
        // Letters with their marks and pairs of code units are never split.
        QTest::newRow("letters of two code units")
            << QStringList{"e\u0301e\u0301e\u0301e\u0301"} << 26 << "e\u0301e\u0301\u2026e\u0301";
    }
    void aReadOutNameIsCutFoldersFirst() {
        QFETCH(QStringList, parts);
        QFETCH(int, width);
        QFETCH(QString, shown);
        const auto fits = [&](const QString& name) { return 10 + name.size() + 9 <= width; };
        QCOMPARE(ExploreRules::fitName(parts, fits), shown);
    }

    // The chart's column: the 320 px of its layout, a third of a wide row up to 560 px, and never
    // so wide that the list beside it gets less than it needs.
    void theChartColumnKeepsItsWidthBesideTheList() {
        const struct {
            qreal row;
            qreal column;
        } cases[] = {
            {300, 0},     // too narrow for both: the list keeps its width
            {647, 297},   // a 900 px window: the list's needs cut the column
            {827, 320},   // the window the app opens with
            {1147, 320},  // 1400 px
            {1667, 320},  // 1920 px: the list takes the rest
        };
        for (const auto& c : cases) QCOMPARE(ExploreRules::chartColumnWidth(c.row, 20, 330), c.column);
    }

    // A hidden folder is named after a rule only for what it is or holds now: a cleaned-away
    // registry leaves its tool's folder plain "hidden", and a folder a rule cleans only a part of
    // each entry of (Flatpak's apps, whose caches are one folder each among their data) is never
    // named after that part.
    void notesSayWhatAFolderHoldsNow() {
        const auto rule = [](std::string name, std::vector<std::string> patterns) {
            Rule r;
            r.name = std::move(name);
            r.patterns = std::move(patterns);
            return r;
        };
        const std::vector<Rule> rules{rule("Cargo registry", {".cargo/registry", ".cargo/git"}),
                                      rule("Gradle caches", {".gradle/caches", ".gradle/wrapper/dists"}),
                                      rule("npm cache", {".npm/_cacache/*"}),
                                      rule("App caches", {".var/app/*/cache"}),
                                      rule("Caches", {".cache/*"}),
                                      rule("pnpm store", {".pnpm-store"})};
        const std::string home = "/home/me";
        const struct {
            const char* path;
            std::set<std::string> held;  // what it holds now, directly inside
            std::optional<std::string> note;
        } cases[] = {
            {"/home/me/.cargo", {"registry", "bin", "env"}, "hidden \u00B7 Cargo registry"},
            {"/home/me/.cargo", {"git", "bin"}, "hidden \u00B7 Cargo registry"},
            {"/home/me/.cargo", {"bin", "env"}, "hidden"},
            {"/home/me/.gradle", {"caches"}, "hidden \u00B7 Gradle caches"},
            {"/home/me/.gradle", {"wrapper"}, "hidden"},  // its rule's folder lies further down
            {"/home/me/.npm", {"_cacache"}, "hidden \u00B7 npm cache"},
            {"/home/me/.npm", {"_logs"}, "hidden"},
            {"/home/me/.var", {"app"}, "hidden"},
            {"/home/me/.cache", {}, "hidden \u00B7 Caches"},  // every entry of it is the rule's
            {"/home/me/.pnpm-store", {}, "hidden \u00B7 pnpm store"},
            {"/home/me/.ssh", {"config"}, "hidden"},
            {"/home/me/Library", {}, "app data"},
            {"/home/me/Documents", {"registry"}, std::nullopt},
        };
        for (const auto& c : cases) {
            const ExploreRules::Holds holds = [&](std::string_view path, std::string_view name) {
                return path == c.path && c.held.contains(std::string(name));
            };
            QCOMPARE(ExploreRules::note(c.path, home, rules, holds), c.note);
        }
        QCOMPARE(ExploreRules::label(arc(0, 0, 1, "/home/me/.cargo"), home, {}, rules, {},
                                     [](std::string_view, std::string_view) { return false; }),
                 QString(".cargo, hidden"));
    }

    void footerTexts() {
        QCOMPARE(ExploreRules::statusText(0, 0, false), QString("Tick items to move them to the Trash"));
        QCOMPARE(ExploreRules::statusText(0, 0, true), QString("Read-only outside your home folder"));
        QCOMPARE(ExploreRules::statusText(1, 1'000'000, true),
                 "1 selected \u00B7 " + unbreakable(formatBytes(1'000'000)));
        QCOMPARE(ExploreRules::statusText(2, 1'000'000, false, true),
                 "2 selected \u00B7 " + unbreakable(formatBytes(1'000'000)) + " \u00B7 checking\u2026");
        QCOMPARE(ExploreRules::moveText(0, 5), QString("Move to Trash\u2026"));
        QCOMPARE(ExploreRules::moveText(2, 3'000'000), "Move " + formatBytes(3'000'000) + " to Trash\u2026");
        QCOMPARE(PickOutcomeStrip::progressText(std::nullopt), QString("Moving to the Trash"));
        QCOMPARE(PickOutcomeStrip::progressText("Videos"), QString("Moving Videos to the Trash"));
        QCOMPARE(ExploreRules::rowHelp(std::nullopt), QString("Click to zoom in"));
        QCOMPARE(ExploreRules::rowHelp("Protected location"),
                 QString("Click to zoom in. Quillmoor won't move this: Protected location."));
        // A file's row does not zoom.
        QCOMPARE(ExploreRules::rowHelp(std::nullopt, false), QString());
        QCOMPARE(ExploreRules::rowHelp("In use", false), QString("Quillmoor won't move this: In use."));
    }

    void rowKeysKeepEveryByte() {
        for (const std::string& path :
             std::vector<std::string>{"/home/me/a b", "/home/me/bad\xff\xfe", "/home/me/100%", ""}) {
            QCOMPARE(ExploreRules::rowPath(ExploreRules::rowKey(path)), path);
        }
        QVERIFY(ExploreRules::rowKey("/home/me/x\xff") != ExploreRules::rowKey("/home/me/x\xfe"));
        QCOMPARE(ExploreRules::rowKey("/home/me/plain"), QString("/home/me/plain"));
        QVERIFY(ExploreRules::within("/a/b", "/a") && ExploreRules::within("/a", "/a"));
        QVERIFY(!ExploreRules::within("/ab", "/a"));
    }
};

QTEST_GUILESS_MAIN(ExploreRulesTest)
#include "explore_rules_test.moc"
