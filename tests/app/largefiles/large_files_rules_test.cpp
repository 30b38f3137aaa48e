// SPDX-License-Identifier: GPL-3.0-or-later
// The large-files screen's rules: which files are listed and in what order before any date is
// known, the summary, empty view and footer texts, the last-opened cell, what an undo puts back
// and what a rescan unticks.
#include "app/views/largefiles/large_files_rules.h"

#include <QTest>

#include "app/components/picks/recently_moved.h"
#include "app/components/text/formatters.h"

using namespace quillmoor;
using namespace quillmoor::LargeFilesRules;
using T = LargeFiles::Threshold;
using K = LargeFiles::KindFilter;
using Use = LargeFiles::LastUse;

namespace {

// Calls the screen's rule functions directly, without a model, session or disk, and compares their
// results with tables written out by hand. The slots share no state, so they can run in any order.
// Times are fixed Unix seconds passed in as arguments, which keeps the results independent of the
// day of the run. Expected byte figures come from `formatBytes`, so these tests pin the wording
// around a figure and not its format. A failed check leaves its slot at once, so later rows of
// that table are not tried.
constexpr std::int64_t GB = 1'000'000'000;

// Cases that don't care about kind or date get a video with a default date, which is equal on both
// sides of a comparison.
BigFile big(std::string path, std::int64_t bytes, FileKind kind = FileKind::video, Date modified = {}) {
    return BigFile{std::move(path), bytes, modified, kind};
}

std::vector<std::string> paths(const std::vector<BigFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

// The fixed date matters: `undoPutsFilesBackOnce` expects it as the modification date of the file
// put back. `isDirectory` has three states, with nullopt for an entry that doesn't say.
LedgerEntry entry(std::string original, std::int64_t bytes, std::optional<bool> isDirectory) {
    LedgerEntry e;
    e.original = std::move(original);
    e.bytes = bytes;
    e.date = Date::fromUnix(1'700'000'000);
    e.isDirectory = isDirectory;
    return e;
}

}  // namespace

class LargeFilesRulesTest : public QObject {
    Q_OBJECT

private slots:
    void derivesTheList() {
        const std::string home = "/home/u";
        const std::string trash = "/home/u/.local/share/Trash";
        // b.mkv stands before a.mkv at the same size, so the expected order can't come from the
        // input order. The Trash files are the largest, so one let through would head the
        // unfiltered list. small.mkv, at 200 MB, passes only the lowest threshold used.
        const std::vector<BigFile> top{big("/home/u/b.mkv", 2 * GB),
                                       big("/home/u/a.mkv", 2 * GB),
                                       big("/home/u/.Trash/old.mkv", 9 * GB),
                                       big(trash + "/files/x.iso", 9 * GB, FileKind::installer),
                                       big("/home/u/c.zip", 3 * GB, FileKind::archive),
                                       big("/home/u/small.mkv", 200'000'000)};
        // One file the scan also holds and one it lacks, to tell merging from plain appending.
        const std::vector<BigFile> back{big("/home/u/a.mkv", 2 * GB), big("/home/u/back.mkv", 5 * GB)};
        struct Case {
            const char* name;
            std::vector<BigFile> returned;
            std::set<std::string> gone;
            T over;
            K kind;
            std::vector<std::string> bySize;
        };
        // In "returned", c.zip falls to the video filter, leaving 5, 2 and 2 GB. In "gone", a.mkv
        // is in both the scan and the put-back files and must vanish from both, leaving 3 and 2
        // GB. In "nothing", the only installer is x.iso, which lies in the Trash.
        const std::vector<Case> cases{
            // The Trash (ours, and ".Trash" in any case) is left out; equal sizes by path.
            {"scan", {}, {}, T::gb1, K::all, {"/home/u/c.zip", "/home/u/a.mkv", "/home/u/b.mkv"}},
            // Put back files the scan lacks are added once; one the scan holds is not doubled.
            {"returned", back, {}, T::gb1, K::videos, {"/home/u/back.mkv", "/home/u/a.mkv", "/home/u/b.mkv"}},
            // Gone hides scanned and put-back files alike.
            {"gone", back, {"/home/u/back.mkv", "/home/u/a.mkv"}, T::gb1, K::all, {"/home/u/c.zip", "/home/u/b.mkv"}},
            {"threshold", {}, {}, T::mb100, K::videos, {"/home/u/a.mkv", "/home/u/b.mkv", "/home/u/small.mkv"}},
            {"nothing", {}, {}, T::gb1, K::installers, {}},
        };
        for (const Case& c : cases) {
            const auto files = LargeFiles::filter(listable(top, home, trash, c.returned, c.gone), c.over, c.kind);
            QCOMPARE(paths(LargeFiles::sorted(files, LargeFiles::Sort::size, {})), c.bySize);
            // Before any date is known, "Last opened" lists in the size order.
            QCOMPARE(paths(LargeFiles::sorted(files, LargeFiles::Sort::lastOpened, {})), c.bySize);
        }
    }

    void texts() {
        const QString gb3 = formatBytes(3 * GB);
        struct Case {
            LargeFiles::Summary summary;
            T over;
            QString text;
        };
        // The third figure of the summary is optional: nullopt and 0 both leave the "not opened"
        // part out, and only the row with 1 shows it. The counts 0, 1 and 2 pin the plural.
        for (const Case& c : std::vector<Case>{
                 {{1, 3 * GB, std::nullopt}, T::gb1, "1 file over 1 GB \u00B7 " + gb3 + " total"},
                 {{0, 0, 0}, T::mb500, "0 files over 500 MB \u00B7 " + formatBytes(0) + " total"},
                 {{2, 3 * GB, 0}, T::mb100, "2 files over 100 MB \u00B7 " + gb3 + " total"},
                 {{3, 3 * GB, 1}, T::gb1, "3 files over 1 GB \u00B7 " + gb3 + " total \u00B7 1 not opened in a year"},
             })
            QCOMPARE(summaryText(c.summary, c.over), c.text);

        // The detail line depends on the threshold: at 1 GB it suggests a smaller size, at 100 MB
        // it no longer does.
        QCOMPARE(emptyTitle(K::all, T::gb1), QString("No files over 1 GB"));
        QCOMPARE(emptyDetail(T::gb1), QString("Try a smaller size above."));
        QCOMPARE(emptyTitle(K::installers, T::mb100), QString("No installers over 100 MB"));
        QCOMPARE(emptyDetail(T::mb100), QString("Smaller files aren't listed here."));
        QCOMPARE(emptyTitle(K::videos, T::mb500), QString("No videos over 500 MB"));

        // With nothing selected both texts drop the figure. With a selection, the first gives
        // count and total, the button only the total.
        QCOMPARE(selectionText(0, 0), QString("None selected"));
        QCOMPARE(moveText(0, 0), QString("Move to Trash\u2026"));
        QCOMPARE(selectionText(2, 3 * GB), "2 selected \u00B7 " + gb3);
        QCOMPARE(moveText(2, 3 * GB), "Move " + gb3 + " to Trash\u2026");
    }

    void lastOpenedCells() {
        const LocalCalendar calendar;
        const Date now = Date::fromUnix(1'797'000'000);
        // 3 days are 259,200 seconds, shown as "3 days ago"; the 400 days below pass a full year
        // and read "1 year ago".
        const Date recent = now.adding(-3 * 86'400.0);
        const Date old = now.adding(-400 * 86'400.0);
        using Look = Cell::Look;
        const QString stale = "Not opened in over 6 months";
        struct Case {
            const char* name;
            std::optional<Use> use;
            Date modified;
            Cell cell;
        };
        // The modification date is set against the last use to show which one decides. A file
        // opened 400 days ago is stale though modified lately, and one opened 3 days ago is not
        // though modified long ago. Only for a file never opened does the modification date
        // decide. Missing and unrecorded files are not stale even with an old date. 59 seconds is
        // still "just now", 60 is "1 minute ago", and a time 30 seconds ahead counts as just now.
        for (const Case& c : std::vector<Case>{
                 {"not looked up", std::nullopt, old, {Look::checking, "", false, ""}},
                 {"opened lately", Use::openedAt(recent), old, {Look::plain, "3 days ago", false, ""}},
                 {"opened a moment ago", Use::openedAt(now.adding(-59)), old, {Look::plain, "just now", false, ""}},
                 {"opened after now", Use::openedAt(now.adding(30)), old, {Look::plain, "just now", false, ""}},
                 {"opened a minute ago", Use::openedAt(now.adding(-60)), old, {Look::plain, "1 minute ago", false, ""}},
                 {"opened long ago", Use::openedAt(old), recent, {Look::plain, "1 year ago", true, stale}},
                 {"never, new", Use::neverOpened(), recent, {Look::plain, "Never", false, ""}},
                 {"never, old", Use::neverOpened(), old, {Look::plain, "Never", true, stale}},
                 {"missing", Use::gone(), old, {Look::faint, "Not found", false, ""}},
                 {"noatime",
                  Use::notRecorded(),
                  old,
                  {Look::faint, "\u2014", false, "This disk doesn't record when files are opened"}},
             }) {
            const Cell got = lastOpenedCell(c.use, c.modified, now, calendar);
            // Compares the whole cell, but the message prints only text, stale and help: if those
            // look right, the difference is in the look.
            QVERIFY2(got == c.cell,
                     qPrintable(QString("%1: %2 %3 %4").arg(c.name, got.text).arg(got.stale).arg(got.help)));
        }
    }

    void undoPutsFilesBackOnce() {
        RestoreReport report;
        // Five entries give one file: the folder and the entry that doesn't say whether it is one
        // are left out, b.zip is already in the list passed in, and the second a.mkv repeats the
        // first.
        report.restored = {entry("/h/a.mkv", 5, false), entry("/h/Folder", 9, true), entry("/h/old", 1, std::nullopt),
                           entry("/h/b.zip", 7, false), entry("/h/a.mkv", 5, false)};
        const auto added = returnedFiles(report.restored, {big("/h/b.zip", 7)});
        // Checked before indexing: on a mismatch the slot returns, so `added[0]` is never read
        // from an empty list.
        QCOMPARE(added.size(), std::size_t(1));
        // The entry names no kind, yet the file comes back as a video; its size and date are the
        // entry's.
        QVERIFY(added[0] == (BigFile{"/h/a.mkv", 5, Date::fromUnix(1'700'000'000), FileKind::video}));
    }

    void aRescanUnticksChangedFiles() {
        const Date then = Date::fromUnix(1'700'000'000);
        // Each path stands for one kind of change, so a wrong result names the rule that broke.
        const std::vector<BigFile> before{
            big("/same", 5, FileKind::video, then), big("/grew", 5, FileKind::video, then),
            big("/touched", 5, FileKind::video, then), big("/gone", 5), big("/unticked", 5)};
        const std::vector<BigFile> after{big("/same", 5, FileKind::video, then), big("/grew", 6, FileKind::video, then),
                                         big("/touched", 5, FileKind::video, then.adding(1)), big("/unticked", 9),
                                         big("/new", 5)};
        // /grew went from 5 to 6 bytes and /touched is one second newer, so both lose their tick.
        // /gone and /new are each in only one of the lists and are not reported, nor is /unticked,
        // which grew from 5 to 9 but was not among the ticks. The expected set is in parentheses
        // because the macro would split it at its comma.
        QCOMPARE(changedTicks({"/same", "/grew", "/touched", "/gone", "/new"}, before, after),
                 (std::set<std::string>{"/grew", "/touched"}));
    }
};

// The class is defined in this source file, so the moc output is included after it, where its
// definition is known.
QTEST_MAIN(LargeFilesRulesTest)
#include "large_files_rules_test.moc"
