// SPDX-License-Identifier: GPL-3.0-or-later
// The Leftovers page's rules: folding, ticks, focus requests, tile letters, texts, outcome strip.

#include "app/views/apps/leftovers_rules.h"

#include <QTest>

using namespace quillmoor;
using namespace quillmoor::LeftoverRules;

namespace {

// The first item holds all the bytes and has the app's folder as its path; further ones hold 0
// bytes at /1, /2 and so on inside it. An unnamed group has to pass std::nullopt, as leaving the
// name out gives "App".
LeftoverGroup group(const std::string& id, std::int64_t bytes, std::optional<std::string> name = "App", int items = 1) {
    LeftoverGroup g{id, std::move(name), {}, std::nullopt};
    for (int i = 0; i < items; ++i) {
        FindingItem item;
        item.path = "/home/ana/.var/app/" + id + (i ? "/" + std::to_string(i) : "");
        item.bytes = i == 0 ? bytes : 0;
        g.items.push_back(item);
    }
    return g;
}

// Ids number the groups in the order given (org.app.N0, org.app.N1 and so on), so an expected ring
// checks order as well as membership.
std::vector<LeftoverGroup> sized(const std::vector<std::int64_t>& sizes) {
    std::vector<LeftoverGroup> out;
    for (std::size_t i = 0; i < sizes.size(); ++i) out.push_back(group("org.app.N" + std::to_string(i), sizes[i]));
    return out;
}

constexpr std::int64_t MB = 1'000'000;

}  // namespace

class LeftoversRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Expected texts such as 1,200, 1,234 and 1.5 MB use US separators and would fail under a
    // machine locale that has others.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Folding needs 7 groups, a big one and at least 2 small ones; 50,000,000 bytes is big.
    void folding() {
        const std::string S = smallRowID();
        // folded means that a small row exists, not that it is closed: the unfolded case has
        // folded true and lists the small ids after that row. ring is the full order of row ids,
        // in which that row counts as one.
        struct Case {
            const char* name;
            std::vector<std::int64_t> sizes;
            bool expanded;
            bool folded;
            std::vector<std::string> ring;
        };
        // The cases that must not fold break one condition at a time: six groups, no small one, a
        // single small one, no big one. In each of these the ring is simply all groups in order.
        const std::vector<Case> cases{
            {"six groups, one big",
             {60 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB},
             false,
             false,
             {"org.app.N0", "org.app.N1", "org.app.N2", "org.app.N3", "org.app.N4", "org.app.N5"}},
            {"seven, one big",
             {60 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB},
             false,
             true,
             {"org.app.N0", S}},
            {"seven, one big, unfolded",
             {60 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB},
             true,
             true,
             {"org.app.N0", S, "org.app.N1", "org.app.N2", "org.app.N3", "org.app.N4", "org.app.N5", "org.app.N6"}},
            {"seven all big",
             {50 * MB, 50 * MB, 50 * MB, 50 * MB, 50 * MB, 50 * MB, 50 * MB},
             false,
             false,
             {"org.app.N0", "org.app.N1", "org.app.N2", "org.app.N3", "org.app.N4", "org.app.N5", "org.app.N6"}},
            {"seven, one small",
             {60 * MB, 60 * MB, 60 * MB, 60 * MB, 60 * MB, 60 * MB, 49'999'999},
             false,
             false,
             {"org.app.N0", "org.app.N1", "org.app.N2", "org.app.N3", "org.app.N4", "org.app.N5", "org.app.N6"}},
            {"exactly 50,000,000 is big, 49,999,999 small",
             {50'000'000, 49'999'999, 49'999'999, 1, 1, 1, 1},
             false,
             true,
             {"org.app.N0", S}},
            {"seven all small",
             {10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB, 10 * MB},
             false,
             false,
             {"org.app.N0", "org.app.N1", "org.app.N2", "org.app.N3", "org.app.N4", "org.app.N5", "org.app.N6"}},
        };
        // A failed check returns from the test at once, so the case name in the message is what
        // tells which input broke; cases after it do not run.
        for (const auto& c : cases) {
            const Folding f = fold(sized(c.sizes), c.expanded);
            QVERIFY2(f.folded == c.folded, c.name);
            QVERIFY2(f.ring == c.ring, c.name);
            // Unfolded, the groups are found in ring alone and the two lists stay empty, so a
            // reader of big and small has to look at folded first.
            if (!c.folded) QVERIFY2(f.small.empty() && f.big.empty(), c.name);
        }
        // The id starts with a NUL, which sets it apart from readable app ids. The size check
        // matters: a string built from a plain C literal would end at that NUL and be empty.
        QCOMPARE(smallRowID().size(), 6u);
        QCOMPARE(smallRowID()[0], '\0');
    }

    // Unnamed groups start unticked; an explicit choice wins; toggling all flips to the majority rule.
    void ticksAndToggleAll() {
        const auto named = group("org.a.Named", 1);
        const auto unnamed = group("org.a.Unnamed", 1, std::nullopt);
        Choice choice;
        QVERIFY(ticked(choice, named));
        QVERIFY(!ticked(choice, unnamed));
        toggleAll(choice, {&named, &unnamed});  // one unticked: all ticked
        QVERIFY(ticked(choice, named) && ticked(choice, unnamed));
        toggleAll(choice, {&named, &unnamed});  // all ticked: all unticked
        QVERIFY(!ticked(choice, named) && !ticked(choice, unnamed));
        const Choice before = choice;
        toggleAll(choice, {});
        QCOMPARE(choice, before);
    }

    // A request settles only on a check that started no earlier than it and found no group; ids
    // match ignoring case.
    void focusRequests() {
        const Date asked = Date::fromReference(1000);
        const std::vector<LeftoverGroup> groups{group("org.Example.Notes", 1)};
        QCOMPARE(findGroup(groups, "ORG.EXAMPLE.NOTES"), std::optional<std::size_t>(0));
        // One letter short of the real id: a mere prefix is no match.
        QCOMPARE(findGroup(groups, "org.example.note"), std::nullopt);
        struct Case {
            const char* name;
            std::string id;
            bool checking;
            std::optional<Date> started;
            bool drops;
        };
        // Only the first two drop the request. A start equal to asked already counts, 5 seconds
        // before it does not, and a group that is found keeps the request even after a late enough
        // check.
        const std::vector<Case> cases{
            {"check after the request, nothing found", "org.gone.App", false, asked.adding(5), true},
            {"check at the request", "org.gone.App", false, asked, true},
            {"check before the request", "org.gone.App", false, asked.adding(-5), false},
            {"check still running", "org.gone.App", true, asked.adding(5), false},
            {"no check yet", "org.gone.App", false, std::nullopt, false},
            {"a group matches in another case", "ORG.example.notes", false, asked.adding(5), false},
        };
        for (const auto& c : cases)
            QVERIFY2(dropsFocus(Focus{c.id, asked}, c.checking, c.started, groups) == c.drops, c.name);
        QVERIFY(!dropsFocus(std::nullopt, false, asked, groups));
        // The map's key is lower case while the id asked for is not, so the lookup has to ignore
        // case. An id with no entry comes back as it was given.
        const std::map<std::string, TrashedApp> trashed{{"org.gone.app", TrashedApp{"Gone Player", asked}}};
        QCOMPARE(nothingLeftName("org.Gone.App", trashed), QString("Gone Player"));
        QCOMPARE(nothingLeftName("org.other.App", trashed), QString("org.other.App"));
    }

    // The tile shows one whole user-perceived character, upper-cased.
    void tileLetters() {
        // A character here can span several code points, and its upper case can be longer than the
        // original, as ß gives SS; code that takes one QChar would cut these. Text that opens with
        // a space or a lone mark, and a missing or empty name, give the question mark.
        const std::vector<std::pair<std::optional<std::string>, QString>> cases{
            {"notes", "N"},
            {"ärger", "Ä"},
            {"e\u0301clair", "E\u0301"},                // a base letter and its combining accent
            {"\u0301 stray accent", "?"},               // a bare combining mark
            {"\xF0\x9F\x98\x80 Smiles", "\U0001F600"},  // an emoji outside the basic plane: both halves
            {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD Thumbs", "\U0001F44D\U0001F3FD"},  // emoji with skin tone
            {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA Flag", "\U0001F1E9\U0001F1EA"},    // a flag pair
            {" space first", "?"},
            {"", "?"},
            {std::nullopt, "?"},
            {"ßtraße", "SS"},
        };
        for (const auto& [name, letter] : cases) QCOMPARE(tileLetter(name), letter);
        // The encoded half of a surrogate pair (not UTF-8) never reaches the tile as half a pair.
        const QString odd = tileLetter(std::string("\xED\xA0\xBD Odd"));
        QCOMPARE(odd.size(), 1);
        QVERIFY(!odd.at(0).isSurrogate());
    }

    void detailsAndTooltips() {
        // A fixed now keeps the relative date stable: 9 March 11:00 is 25 hours before 10 March
        // 12:00 and reads as yesterday.
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        auto one = group("org.a.One", 1);
        QCOMPARE(detailText(one, now), QString("1 place"));
        auto three = group("org.a.Three", 1, "Three", 3);
        three.removedAbout = Date::fromUnix(QDateTime(QDate(2026, 3, 9), QTime(11, 0)).toSecsSinceEpoch());
        QCOMPARE(detailText(three, now), QString("Removed about yesterday · 3 places"));
        QCOMPARE(detailText(group("org.a.X", 1, std::nullopt), now),
                 QString("Couldn't match an app name · review before clearing"));

        LeftoverGroup paths{"org.a.P", "P", {}, std::nullopt};
        // /home/anab/x begins with the same letters as the home folder but lies outside it, so a
        // plain prefix test would shorten it wrongly; the home must match up to a slash.
        for (const char* path : {"/home/ana/.var/app/org.a.P", "/home/anab/x", "/srv/data/org.a.P"}) {
            FindingItem item;
            item.path = path;
            paths.items.push_back(item);
        }
        const QString expected = "~/.var/app/org.a.P\n/home/anab/x\n/srv/data/org.a.P";
        QCOMPARE(helpText(paths, "/home/ana"), expected);
        QCOMPARE(helpText(paths, "/home/ana/"), expected);
    }

    void appsCounted() {
        const std::vector<LeftoverGroup> given{group("org.a.One", 1, "One", 2), group("org.a.Two", 1),
                                               group("org.a.Three", 1)};
        // Three paths but two apps: both items of org.a.One count once and org.a.Three adds the
        // second. org.a.Two had nothing moved.
        QCOMPARE(appsCleared(given, {"/home/ana/.var/app/org.a.One/1", "/home/ana/.var/app/org.a.One",
                                     "/home/ana/.var/app/org.a.Three"}),
                 2);
        QCOMPARE(appsCleared(given, {}), 0);
    }

    // The strip: undone after an undo; Undo only while the leftovers batch is the session's last.
    void strips() {
        const QUuid mine = QUuid::createUuid(), other = QUuid::createUuid();
        const Notice oneApp{Notice::Cleared{1, {}}, std::nullopt};
        const Notice noApp{Notice::Cleared{0, {{"/home/ana/.var/app/x", "it is locked"}}}, std::nullopt};
        struct Case {
            const char* name;
            StripInput in;
            std::optional<OutcomeStrip::Tone> tone;  // nullopt with text "": no strip
            QString text;
            bool undo;
            bool busy;
        };
        // The defaults describe the plain state: not dismissed, 12 MB, idle and ready. The page's
        // own batch is mine throughout, so last decides whether it is still the session's newest.
        const auto in = [&](std::optional<Notice> notice, std::optional<QUuid> last,
                            std::optional<QUuid> dismissed = {}, std::int64_t bytes = 12 * MB, bool busy = false,
                            bool ready = true) {
            return StripInput{notice, mine, dismissed, last, bytes, busy, ready, "/home/ana"};
        };
        using T = OutcomeStrip::Tone;
        // A notice about clearing gives the text its app count; without one the text comes from
        // the batch alone, which must be last, not dismissed and above 0 bytes. When another batch
        // is last, count, size and Undo go. A phase that is not ready marks the strip busy but
        // keeps Undo, and a Restored notice offers none.
        const std::vector<Case> cases{
            {"one app cleared", in(oneApp, mine), T::done, "Moved leftovers of 1 app to the Trash · 12 MB", true,
             false},
            {"three apps", in(Notice{Notice::Cleared{3, {}}, std::nullopt}, mine), T::done,
             "Moved leftovers of 3 apps to the Trash · 12 MB", true, false},
            {"page rebuilt", in(std::nullopt, mine), T::done, "Moved leftovers to the Trash · 12 MB", true, false},
            {"phase not ready", in(oneApp, mine, {}, 12 * MB, false, false), T::done,
             "Moved leftovers of 1 app to the Trash · 12 MB", true, true},
            {"another batch became last", in(oneApp, other), T::done, "Moved leftovers to the Trash", false, false},
            {"another batch, nothing moved", in(noApp, other), T::warning, "Nothing was moved to the Trash", false,
             false},
            {"another batch, no notice", in(std::nullopt, other), std::nullopt, "", false, false},
            {"dismissed", in(std::nullopt, mine, mine), std::nullopt, "", false, false},
            {"no bytes trashed", in(std::nullopt, mine, {}, 0), std::nullopt, "", false, false},
            {"restored none", in(Notice{std::nullopt, Notice::Restored{0, {}, {}}}, mine), T::undone,
             "Nothing could be put back", false, false},
            {"restored one", in(Notice{std::nullopt, Notice::Restored{1, {}, {}}}, mine), T::undone,
             "Put 1 item back where it was", false, false},
            {"restored many", in(Notice{std::nullopt, Notice::Restored{1200, {}, {}}}, mine, {}, 1, true), T::undone,
             "Put 1,200 items back where they were", false, true},
        };
        for (const auto& c : cases) {
            const auto strip = outcome(c.in);
            QVERIFY2(strip.has_value() == !c.text.isEmpty(), c.name);
            if (!strip) continue;
            QVERIFY2(strip->content.tone == c.tone, c.name);
            QVERIFY2(strip->content.text == c.text, qPrintable(strip->content.text));
            QVERIFY2(strip->content.action.has_value() == c.undo, c.name);
            QVERIFY2(strip->busy == c.busy, c.name);
        }
        // The batch counts as dismissed here and the strip still appears, since a notice is
        // present. The line names the file by its last path part, x, and not by the full path.
        const auto warned = outcome(in(noApp, mine, mine));
        QCOMPARE(lineTexts(warned->content.lines), QStringList{"x wasn't moved: it is locked"});

        // Undo runs only on the batch the strip showed, while it is still the last.
        QVERIFY(mayUndo(mine, mine, mine));
        QVERIFY(!mayUndo(mine, mine, other));
        // Two equal ids are not enough: the three must all be the same, and a missing one refuses.
        QVERIFY(!mayUndo(mine, other, other));
        QVERIFY(!mayUndo(std::nullopt, mine, mine));
    }

    void buttonTexts() {
        QCOMPARE(clearTitle(0), QString("Clear selected"));
        QCOMPARE(clearTitle(1'500'000), QString("Clear selected · 1.5 MB"));
        // Of the four combinations tested only this one gives no help; each of the others differs
        // from it in one flag and names what has to happen first.
        QCOMPARE(clearHelp(true, false, true), QString());
        QCOMPARE(clearHelp(true, false, false), QString("Scan again to clear leftovers"));
        QCOMPARE(clearHelp(true, true, true), QString("Wait for the scan to finish"));
        QCOMPARE(clearHelp(false, false, true), QString("Wait for the scan to finish"));
        QCOMPARE(countLine(1), QString("1 app · everything goes to the Trash, undo for 7 days"));
        QCOMPARE(countLine(1234), QString("1,234 apps · everything goes to the Trash, undo for 7 days"));
    }
};

// The rules need no window, so the core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(LeftoversRulesTest)
#include "leftovers_rules_test.moc"
