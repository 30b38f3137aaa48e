// SPDX-License-Identifier: GPL-3.0-or-later
// The outcome and progress strips, the pick strip, the move-to-Trash sheet and the store of moved
// paths: their texts and lines, each action's own progress, what stays hidden after which scan,
// and the components on screen in light and dark.
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <limits>

#include "app/components/files/reveal_notice.h"
#include "app/components/picks/recently_moved.h"
#include "app/components/strips/action_progress.h"
#include "app/components/strips/outcome_model.h"
#include "app/components/strips/pick_outcome.h"
#include "app/components/strips/reading_pace.h"
#include "app/components/strips/trash_confirm.h"
#include "app/components/text/figure_fit.h"
#include "popup_heard.h"
#include "qml_harness.h"
#include "settled.h"

using namespace quillmoor;
using quillmoor::testing::QmlHarness;

namespace {

using Lines = QList<OutcomeLine>;
using Failures = std::map<std::string, std::string>;
using Skips = std::map<std::string, RestoreSkip>;
using Pick = QuillmoorSession::PickBatch;
// The largest signed 64-bit value, 9,223,372,036,854,775,807, which the size formatter writes as
// "9.22 EB". It stands for an absurd byte count; adding anything positive to it would overflow,
// which is what the saturating total of the sheet is tested with.
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
// Paths equal to or below this folder are expected with "~" in place of it. It is handed to the
// code under test as an argument, so the expected texts do not depend on the account that runs the
// tests.
const std::string home = "/home/ana";

// Motion and accent are held fixed so that two pictures of one scene differ by light or dark
// alone.
platform::Appearance looks(bool dark) {
    return {.dark = dark, .reduceMotion = false, .accent = std::nullopt};
}

// The parameters follow the sentence ("3 files, 1.2 GB") while the struct takes id, count, bytes,
// noun, so the order changes inside. Each call makes a fresh id, so two picks with equal figures
// are still different batches; compare their texts, not their ids.
Pick pick(std::int64_t count, std::string noun, std::int64_t bytes) {
    return Pick{QUuid::createUuid(), count, bytes, std::move(noun)};
}

// The default action is the null id, which belongs to no begun action: ActionProgress refuses such
// a value, while ActionProgressDisplay::of accepts it because it looks at the figures only.
// Nothing is clamped here, so a row can pass negative counts or more done than total.
CleanProgress progress(int done, int total, std::int64_t cleaned, std::int64_t removed, QUuid action = {}) {
    CleanProgress p(total);
    p.done = done;
    p.bytesCleaned = cleaned;
    p.bytesRemoved = removed;
    p.action = action;
    return p;
}

// The defaults describe a plain visible item with no known kind, so a test names a flag only where
// it matters. The path is raw bytes and may be invalid UTF-8.
TrashConfirmItem trashItem(std::string path, std::int64_t bytes, bool folder, std::optional<FileKind> kind = {},
                           bool hidden = false, bool repository = false) {
    return {std::move(path), bytes, folder, kind, hidden, repository};
}

// Flattens each line to "text | path" so that one comparison covers both parts and a failure
// prints readable strings. The order is kept, so comparing the lists also checks the sorting.
QStringList shown(const Lines& lines) {
    QStringList out;
    for (const auto& line : lines) out << line.text + " | " + line.path;
    return out;
}

}  // namespace

// Test data travels through QVariant, so a column type of our own must be known to the meta-type
// system, and the macro has to stand at global scope. The aliases Failures and Skips are needed
// because the comma inside a std::map type would split the macro's argument in two.
Q_DECLARE_METATYPE(Failures)
Q_DECLARE_METATYPE(Skips)
Q_DECLARE_METATYPE(std::optional<QuillmoorSession::PickBatch>)
Q_DECLARE_METATYPE(std::optional<PickNotice>)
Q_DECLARE_METATYPE(CleanProgress)
Q_DECLARE_METATYPE(std::vector<TrashConfirmItem>)

class StripsTest : public QObject {
    Q_OBJECT

private slots:
    // Lines name items by their last component, sorted by the whole path; the tooltip path is
    // shortened under home; bytes that are not UTF-8 show as U+FFFD.
    void failureLines_data() {
        // Column names and types must match the QFETCH calls exactly, since a value is looked up
        // by name and checked by type. In the last row the string literals are broken before "b"
        // and "a" on purpose: both are hex digits, and a \x escape swallows every hex digit that
        // follows it.
        QTest::addColumn<Failures>("failures");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << Failures{} << QStringList{};
        // Two files called notes.txt give the same sentence when the reason is the same, so the
        // tooltip path is what tells them apart. The one outside home keeps its absolute path.
        QTest::newRow("same name twice, in path order, shortened under home")
            << Failures{{"/home/ana/b/notes.txt", "It is locked."},
                        {"/home/ana/a/notes.txt", "It is locked."},
                        {"/srv/notes.txt", "No permission."}}
            << QStringList{"notes.txt wasn't moved: It is locked. | ~/a/notes.txt",
                           "notes.txt wasn't moved: It is locked. | ~/b/notes.txt",
                           "notes.txt wasn't moved: No permission. | /srv/notes.txt"};
        // The last component is found despite a trailing slash, so "/a/b/" is called "b" while its
        // tooltip keeps the slash. "/home/anabel" starts with the same characters as home, but
        // shortening has to stop at a path separator, or it would come out as "~bel/x".
        QTest::newRow("trailing slash, home itself, a neighbour of home")
            << Failures{{"/a/b/", "Gone."}, {"/home/ana", "Home."}, {"/home/anabel/x", "X."}}
            << QStringList{"b wasn't moved: Gone. | /a/b/", "ana wasn't moved: Home. | ~",
                           "x wasn't moved: X. | /home/anabel/x"};
        // A lone 0xE9 or 0xFF byte is not valid UTF-8. Both the path and the reason are decoded,
        // and each bad byte becomes one replacement character instead of cutting the text short.
        QTest::newRow("not UTF-8") << Failures{{"/home/ana/caf\xE9.txt", "Bad \xFF reason."}}
                                   << QStringList{QStringLiteral(
                                          "caf\uFFFD.txt wasn't moved: Bad \uFFFD reason. | ~/caf\uFFFD.txt")};
        // "e" + combining acute sorts as "é" once normalised: after "éa", though its bytes sort first.
        QTest::newRow("canonical order") << Failures{{"/x/e\xCC\x81"
                                                      "b",
                                                      "1"},
                                                     {"/x/\xC3\xA9"
                                                      "a",
                                                      "2"}}
                                         << QStringList{QStringLiteral("\u00E9a wasn't moved: 2 | /x/\u00E9a"),
                                                        QStringLiteral("e\u0301b wasn't moved: 1 | /x/e\u0301b")};
    }
    void failureLines() {
        QFETCH(Failures, failures);
        QFETCH(QStringList, expected);
        QCOMPARE(shown(OutcomeStrip::failureLines(failures, home)), expected);
    }

    // The reason for a skipped item comes from two places: the kind of skip gives a fixed wording,
    // and a failed move prefers the system's own reason when the second map has one for that path.
    void skippedLines() {
        const Skips skipped{{"/home/ana/Trash me/a.mov", RestoreSkip::alreadyEmptied},
                            {"/home/ana/b\xFF.pdf", RestoreSkip::originalExists},
                            {"/home/ana/c", RestoreSkip::moveFailed},
                            {"/home/ana/d", RestoreSkip::moveFailed}};
        // Only "c" has an entry, so of the two failed moves "c" shows "The disk is full." and "d"
        // falls back to "it couldn't be moved back".
        const Failures reasons{{"/home/ana/c", "The disk is full."}};
        QCOMPARE(shown(OutcomeStrip::skippedLines(skipped, reasons, home)),
                 (QStringList{"a.mov stayed in the Trash: it's no longer there | ~/Trash me/a.mov",
                              QStringLiteral("b\uFFFD.pdf stayed in the Trash: something else is in its place now | "
                                             "~/b\uFFFD.pdf"),
                              "c stayed in the Trash: The disk is full. | ~/c",
                              "d stayed in the Trash: it couldn't be moved back | ~/d"}));
        // The skipped map decides which lines exist. A reason for a path that was not skipped must
        // not produce a line of its own.
        QVERIFY(OutcomeStrip::skippedLines({}, reasons, home).isEmpty());
    }

    void pickCount_data() {
        // The column is qint64, so the rows wrap their literals in qint64(): a plain int would be
        // a different type and QtTest rejects it when the row is filled.
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("noun");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << qint64(1) << "file"
                             << "1 file";
        // Zero takes the plural, as in "0 files"; exactly one is the only count here without the
        // "s".
        QTest::newRow("none") << qint64(0) << "file"
                              << "0 files";
        QTest::newRow("some") << qint64(3) << "folder"
                              << "3 folders";
        QTest::newRow("many") << qint64(12) << "item"
                              << "12 items";
    }
    // The noun is passed in the singular and the plural is formed from it, so callers hand over
    // "file", never "files".
    void pickCount() {
        QFETCH(qint64, n);
        QFETCH(QString, noun);
        QFETCH(QString, expected);
        QCOMPARE(PickOutcomeStrip::count(n, noun), expected);
    }

    // Each row of the pick strip's table, first match wins.
    void pickOutcome_data() {
        using Tone = OutcomeStrip::Tone;
        using Action = OutcomeStrip::Action;
        // The strip is worked out from two optional inputs: the batch still held for undo and the
        // notice about the last attempt. The rows cover either one missing, both missing and both
        // present, because the result depends on the combination.
        QTest::addColumn<std::optional<Pick>>("held");
        QTest::addColumn<std::optional<PickNotice>>("notice");
        QTest::addColumn<OutcomeStrip>("expected");
        // Listed with z before a, while the expected lines have a before z: the strip must come
        // out in path order whatever order the failures were written in.
        const Failures refused{{"/home/ana/z.iso", "It is in use."}, {"/home/ana/a.iso", "It is locked."}};
        const Lines refusedLines{{"a.iso wasn't moved: It is locked.", "~/a.iso"},
                                 {"z.iso wasn't moved: It is in use.", "~/z.iso"}};
        // One item that could not be put back because the Trash no longer has it. The rows below
        // pair this report with different restored counts to show that its line is kept beside
        // each headline.
        RestoreReport restore;
        restore.skipped = {{"/home/ana/x", RestoreSkip::alreadyEmptied}};
        const Lines skippedLines{{"x stayed in the Trash: it's no longer there", "~/x"}};
        // The button reads "Undo" in both cases and only the help text changes with the number of
        // items in the held batch.
        const Action undoOne{"Undo", "Put it back where it was"};
        const Action undoMany{"Undo", "Put them back where they were"};

        // With neither input the strip equals a default one: no tone, no text, no action and no
        // lines.
        QTest::newRow("nothing") << std::optional<Pick>() << std::optional<PickNotice>() << OutcomeStrip{};
        // Sizes use decimal units, so 2,400,000,000 bytes read "2.4 GB". A batch of one item gets
        // the singular noun and the singular help text.
        QTest::newRow("one folder moved")
            << std::optional(pick(1, "folder", 2'400'000'000)) << std::optional<PickNotice>()
            << OutcomeStrip{Tone::done, QStringLiteral("Moved 1 folder to the Trash \u00b7 2.4 GB"), undoOne, {}};
        // The second argument of refused() says whether something was moved in that attempt. With
        // false, the held batch of 3 files comes from an earlier pick, so neither its count nor
        // its Undo may appear: offering Undo beside "Nothing was moved" would act on the wrong
        // move.
        QTest::newRow("nothing moved wins over an older pick")
            << std::optional(pick(3, "file", 1'200'000'000)) << std::optional(PickNotice::refused(refused, false))
            << OutcomeStrip{Tone::warning, "Nothing was moved to the Trash", std::nullopt, refusedLines};
        // The same batch and the same refusals as the row above, but with true: the batch now
        // belongs to this attempt, so its headline and Undo return and the refusals become lines
        // beneath them.
        QTest::newRow("some moved, some refused")
            << std::optional(pick(3, "file", 1'200'000'000)) << std::optional(PickNotice::refused(refused, true))
            << OutcomeStrip{Tone::done, QStringLiteral("Moved 3 files to the Trash \u00b7 1.2 GB"), undoMany,
                            refusedLines};
        // Something moved, but the batch is no longer held, so there is no count to state and
        // nothing to undo. The refusals still have to be told, and they stand without headline,
        // tone or button.
        QTest::newRow("some moved, batch gone")
            << std::optional<Pick>() << std::optional(PickNotice::refused(refused, true))
            << OutcomeStrip{std::nullopt, QString(), std::nullopt, refusedLines};
        // The headline counts what is still held, 2 folders and 340 MB, not the 1 folder that came
        // back. While a batch is held after a restore, the action becomes a retry, with no help
        // text.
        QTest::newRow("put back, batch still held")
            << std::optional(pick(2, "folder", 340'000'000))
            << std::optional(PickNotice::restored(1, "folder", restore))
            << OutcomeStrip{Tone::warning, QStringLiteral("2 folders still in the Trash \u00b7 340 MB"),
                            Action{"Try Again", QString()}, skippedLines};
        QTest::newRow("put back one") << std::optional<Pick>()
                                      << std::optional(PickNotice::restored(1, "file", RestoreReport{}))
                                      << OutcomeStrip{Tone::undone, "Put 1 file back where it was", std::nullopt, {}};
        // The held batch is gone, so the headline switches to what came back. Lines about skipped
        // items are shown even beside a successful count.
        QTest::newRow("put back four") << std::optional<Pick>()
                                       << std::optional(PickNotice::restored(4, "item", restore))
                                       << OutcomeStrip{Tone::undone, "Put 4 items back where they were", std::nullopt,
                                                       skippedLines};
        // A restored count of zero gets its own sentence instead of "Put 0 files back", and keeps
        // the undone tone, not the warning one, because no batch is left to retry.
        QTest::newRow("nothing came back")
            << std::optional<Pick>() << std::optional(PickNotice::restored(0, "file", restore))
            << OutcomeStrip{Tone::undone, "Nothing could be put back", std::nullopt, skippedLines};
        // A held batch wins over the notice even when it counts zero items: having a batch is what
        // selects the retry wording, not its size. The same notice without a batch gives "Nothing
        // could be put back" in the row above.
        QTest::newRow("zero and huge byte counts")
            << std::optional(pick(0, "item", 0)) << std::optional(PickNotice::restored(0, "file", restore))
            << OutcomeStrip{Tone::warning, QStringLiteral("0 items still in the Trash \u00b7 0 bytes"),
                            Action{"Try Again", QString()}, skippedLines};
        QTest::newRow("huge") << std::optional(pick(2, "file", most)) << std::optional<PickNotice>()
                              << OutcomeStrip{Tone::done,
                                              QStringLiteral("Moved 2 files to the Trash \u00b7 9.22 EB"),
                                              undoMany,
                                              {}};
    }
    // The strip is compared field by field, so a failure names the field that differs. Tones go
    // through toneName to print as words.
    void pickOutcome() {
        QFETCH(std::optional<Pick>, held);
        QFETCH(std::optional<PickNotice>, notice);
        QFETCH(OutcomeStrip, expected);
        const OutcomeStrip got = PickOutcomeStrip::content(held, notice, home);
        QCOMPARE(got.text, expected.text);
        QCOMPARE(toneName(got.tone), toneName(expected.tone));
        // Must come before the block below: a mismatch ends the test here, so once got.action is
        // set, expected.action is known to be set as well and can be dereferenced.
        QCOMPARE(got.action.has_value(), expected.action.has_value());
        if (got.action) {
            QCOMPARE(got.action->title, expected.action->title);
            QCOMPARE(got.action->help, expected.action->help);
        }
        QCOMPARE(shown(got.lines), shown(expected.lines));
    }

    // What the progress strip shows, clamped so that nonsense never reaches the screen.
    void progressDisplay_data() {
        // Each row gives three views of one value: the bar's fraction, the visible figures and the
        // text for a screen reader. "freed" is bytesRemoved and "to Trash" is what remains of
        // bytesCleaned after taking that away.
        QTest::addColumn<CleanProgress>("value");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("figures");
        QTest::addColumn<QString>("spoken");
        // A total of zero must give a fraction of 0, not the result of dividing by zero. The
        // figures leave out "0 of 0", but the spoken value keeps it.
        QTest::newRow("nothing yet") << progress(0, 0, 0, 0) << 0.0 << "0 bytes freed"
                                     << "0 percent, 0 of 0";
        // With a single item the visible figures drop "1 of 1" as it says nothing new; the spoken
        // value still carries it.
        QTest::newRow("one item, done") << progress(1, 1, 1'200'000'000, 1'200'000'000) << 1.0 << "1.2 GB freed"
                                        << "100 percent, 1 of 1";
        // Nothing was removed for good, so the "freed" part is left out. The percentage is cut,
        // not rounded: 5 of 12 is 41.67 and is spoken as 41.
        QTest::newRow("moving to the Trash")
            << progress(5, 12, 340'000'000, 0) << 5.0 / 12 << QStringLiteral("340 MB to Trash \u00b7 5 of 12")
            << "41 percent, 5 of 12";
        // The two amounts add up to what was cleaned: 100,000 bytes in all, 40,000 of them
        // removed, so 100,000 - 40,000 = 60,000 went to the Trash. Again the percentage is cut,
        // from 66.67 to 66.
        QTest::newRow("both") << progress(2, 3, 100'000, 40'000) << 2.0 / 3
                              << QStringLiteral("40 KB freed \u00b7 60 KB to Trash \u00b7 2 of 3")
                              << "66 percent, 2 of 3";
        // Done is limited to the total, so 15 of 12 becomes 12 of 12 and the fraction stops at 1.
        // With no bytes either way the text is "0 bytes freed", so the figures never start empty.
        QTest::newRow("done past total") << progress(15, 12, 0, 0) << 1.0
                                         << QStringLiteral("0 bytes freed \u00b7 12 of 12") << "100 percent, 12 of 12";
        // Negative counts and sizes are raised to zero, which makes this row read exactly like one
        // where nothing has happened yet.
        QTest::newRow("negative counts") << progress(-3, -5, -10, -20) << 0.0 << "0 bytes freed"
                                         << "0 percent, 0 of 0";
        // Removed bytes are limited to the cleaned ones: 5,000 becomes 100, and the Trash part is
        // 100 - 100 = 0 and disappears. Without the limit the difference would be negative.
        QTest::newRow("removed above cleaned")
            << progress(1, 2, 100, 5'000) << 0.5 << QStringLiteral("100 bytes freed \u00b7 1 of 2")
            << "50 percent, 1 of 2";
        QTest::newRow("huge") << progress(1, 2, most, 0) << 0.5 << QStringLiteral("9.22 EB to Trash \u00b7 1 of 2")
                              << "50 percent, 1 of 2";
    }
    // Comparing two doubles with QCOMPARE allows a tiny relative difference, so 5.0 / 12 in the
    // row need not match the computed fraction bit for bit.
    void progressDisplay() {
        QFETCH(CleanProgress, value);
        QFETCH(double, fraction);
        QFETCH(QString, figures);
        QFETCH(QString, spoken);
        const auto shownProgress = ActionProgressDisplay::of(value);
        QCOMPARE(shownProgress.fraction, fraction);
        QCOMPARE(shownProgress.figures, figures);
        QCOMPARE(shownProgress.value, spoken);
    }

    // Two actions running at once each show their own progress only, whichever was published last.
    void overlappingActions() {
        // Two owners that would both receive the progress of a session. begin() hands each its own
        // id, and offer() takes a value only when it carries the id of the owner's current action;
        // its result says whether the value was taken.
        ActionProgress picks;
        ActionProgress uninstall;
        const QUuid pickAction = picks.begin(nullptr);
        const QUuid uninstallAction = uninstall.begin(nullptr);
        QVERIFY(pickAction != uninstallAction && !pickAction.isNull());
        QVERIFY(picks.offer(progress(1, 4, 1000, 0, pickAction)));
        // The foreign value is larger and newer than the one picks already shows, so accepting
        // whatever came last would be caught by the figures checked below.
        QVERIFY(!picks.offer(progress(7, 9, 9'000'000, 0, uninstallAction)));
        QVERIFY(uninstall.offer(progress(7, 9, 9'000'000, 0, uninstallAction)));
        QVERIFY(!uninstall.offer(progress(2, 4, 2000, 0, pickAction)));
        QVERIFY(!picks.offer(progress(3, 3, 1, 0)));  // progress of an action nobody named
        // 1,000 bytes cleaned and none removed, at 1 of 4, so the three refused or foreign values
        // left no trace on either strip.
        QCOMPARE(picks.figures(), QStringLiteral("1 KB to Trash \u00b7 1 of 4"));
        QCOMPARE(uninstall.figures(), QStringLiteral("9 MB to Trash \u00b7 7 of 9"));
        // A new action forgets the old one and starts from nothing.
        const QUuid again = picks.begin(nullptr);
        // The id from the first begin() is stale once the second has run. A late value from the
        // earlier action must be refused, otherwise the new bar would jump to half before its own
        // work started.
        QVERIFY(!picks.offer(progress(2, 4, 2000, 0, pickAction)));
        QCOMPARE(picks.fraction(), 0.0);
        QVERIFY(picks.offer(progress(2, 4, 2000, 0, again)));
        // The figures are the same 2 of 4 that were refused a moment ago; only the id is
        // different, so the id alone decides.
        QCOMPARE(picks.fraction(), 0.5);
    }

    // A screen reader hears the progress at most once a second, whatever the rate of the figures,
    // and the end at once, once; a new action's first value at once; a value held back once its
    // second has passed. The clock is the test's.
    void progressIsReadOutAtAPaceAReaderFollows() {
        // The time in seconds, read by the strip through the lambda below. The lambda holds a
        // reference, so this variable has to outlive the strip and is declared before it.
        double now = 100;
        ActionProgress strip;
        strip.setClock([&] { return now; });
        // Starting the action at 100 announces "0 percent, 0 of 0" and opens the first second,
        // which is why a value at 100.9 waits and one at 101.0 is said.
        QUuid action = strip.begin(nullptr);
        // Created after begin(), so the announcement of the starting value is not counted below.
        QSignalSpy said(&strip, &ActionProgress::accessibleValueChanged);
        const struct {
            double at;
            int done;
            QString heard;  // the value said after this step
        } steps[] = {
            {100.1, 1, "0 percent, 0 of 0"},                                          // the action's first value stands
            {100.9, 2, "0 percent, 0 of 0"},      {101.0, 3, "30 percent, 3 of 10"},  // a second on: the newest value
            {101.5, 4, "30 percent, 3 of 10"},    {101.99, 5, "30 percent, 3 of 10"},
            {102.2, 6, "60 percent, 6 of 10"},    {102.3, 10, "100 percent, 10 of 10"},  // the end at once
            {104.0, 10, "100 percent, 10 of 10"},                                        // and once
        };
        // The clock is moved before the offer because the strip reads it while deciding whether to
        // speak. Figures and speech are checked side by side: the fraction must follow each step
        // even when the spoken value stays behind.
        for (const auto& step : steps) {
            now = step.at;
            strip.offer(progress(step.done, 10, step.done * 1000, 0, action));
            QCOMPARE(strip.fraction(), step.done / 10.0);  // the figures follow every step
            QCOMPARE(strip.accessibleValue(), step.heard);
        }
        // The three announcements are 30 percent at 101.0, 60 percent at 102.2 and 100 percent at
        // 102.3. The last comes only 0.1 seconds after the one before, because the end does not
        // wait, and its repetition at 104.0 adds nothing.
        QCOMPARE(said.count(), 3);
        // A figure that still settles after the end (the bytes freed) is shown, never said again.
        ReadingPace pace([&] { return now; });
        // The second argument marks the value as the end. The first such value is let through, the
        // next is refused although its text differs, so the rule is one end per action and not
        // merely no repeated text.
        QVERIFY(pace.offer(QStringLiteral("100 percent, 4.3 MB freed"), true));
        QVERIFY(!pace.offer(QStringLiteral("100 percent, 4.4 MB freed"), true));
        // After a restart the pace forgets both the end and the time of its last value, so the
        // next text passes at once although the clock has not moved.
        pace.restart();
        QVERIFY(pace.offer(QStringLiteral("0 percent"), false));
        // The next action starts afresh, within the second.
        now = 104.2;
        // Only 0.2 seconds after the last step and far less than a second after nothing at all was
        // said, yet begin() resets the spoken value immediately; otherwise a reader would still
        // find "100 percent" on a new action.
        action = strip.begin(nullptr);
        QCOMPARE(strip.accessibleValue(), QStringLiteral("0 percent, 0 of 0"));
        // A clean of 85 steps over 4.6 seconds: heard about once a second, its end once.
        said.clear();
        // A step comes about every 0.054 seconds. Counted from the start at 104.2, the spoken
        // values fall roughly at 1, 2, 3 and 4 seconds, and the end at 4.6 makes five. The range
        // of 4 to 6 below leaves room for how steps fall around each full second.
        for (int done = 1; done <= 85; ++done) {
            now = 104.2 + 4.6 * done / 85;
            strip.offer(progress(done, 85, done * 1000, 0, action));
        }
        QCOMPARE(strip.accessibleValue(), QStringLiteral("100 percent, 85 of 85"));
        QVERIFY2(said.count() >= 4 && said.count() <= 6, qPrintable(QString::number(said.count())));
        // A value held back is said once its second has passed, though no newer one comes (a large
        // file going to the Trash after a few small ones).
        now = 110;
        // A fresh action, so its starting value opens a new second at 110 and the offer half a
        // second later has to be held back.
        action = strip.begin(nullptr);
        now = 110.5;
        strip.offer(progress(3, 10, 3000, 0, action));
        QCOMPARE(strip.accessibleValue(), QStringLiteral("0 percent, 0 of 0"));
        now = 111.5;
        // No further offer is made, so the strip must speak by itself. The retrying comparison
        // runs the event loop, which lets a delayed call in the strip happen; a plain comparison
        // would look before it had the chance.
        QTRY_COMPARE(strip.accessibleValue(), QStringLiteral("30 percent, 3 of 10"));
    }

    // The sheet's title, total and rows for one file, one folder, many files, mixed and none.
    void trashSheetTexts_data() {
        // Title and total are derived from the items alone: the noun is "file" or "folder" when
        // they are all of that sort, and "item" once the two are mixed.
        QTest::addColumn<std::vector<TrashConfirmItem>>("items");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("total");
        QTest::newRow("one file") << std::vector{trashItem("/home/ana/a.iso", 4'200'000'000, false)}
                                  << "Move 1 file to the Trash?"
                                  << "4.2 GB";
        // One byte reads "1 byte", in the singular, as the title does for one folder.
        QTest::newRow("one folder") << std::vector{trashItem("/home/ana/old", 1, true)} << "Move 1 folder to the Trash?"
                                    << "1 byte";
        QTest::newRow("many files") << std::vector{trashItem("/a", 1000, false), trashItem("/b", 2000, false)}
                                    << "Move 2 files to the Trash?"
                                    << "3 KB";
        QTest::newRow("folders") << std::vector{trashItem("/a", 1, true), trashItem("/b", 1, true),
                                                trashItem("/c", 1, true)}
                                 << "Move 3 folders to the Trash?"
                                 << "3 bytes";
        QTest::newRow("mixed") << std::vector{trashItem("/a", 1, true), trashItem("/b", 1, false),
                                              trashItem("/c", 1, false)}
                               << "Move 3 items to the Trash?"
                               << "3 bytes";
        // An empty list is neither files nor folders, so it takes the neutral noun and the plural.
        QTest::newRow("none") << std::vector<TrashConfirmItem>{} << "Move 0 items to the Trash?"
                              << "0 bytes";
        // Adding the first two sizes would overflow a signed 64-bit integer, which is undefined
        // behaviour in C++. The total has to stop at the maximum, which reads "9.22 EB", instead
        // of wrapping to a negative figure.
        QTest::newRow("sum saturates, a negative size adds nothing")
            << std::vector{trashItem("/a", most, false), trashItem("/b", most, false), trashItem("/c", -5, false)}
            << "Move 3 files to the Trash?"
            << "9.22 EB";
    }
    void trashSheetTexts() {
        QFETCH(std::vector<TrashConfirmItem>, items);
        QFETCH(QString, title);
        QFETCH(QString, total);
        TrashConfirm confirm;
        confirm.setItems(items, home);
        QCOMPARE(confirm.title(), title);
        QCOMPARE(confirm.totalText(), total);
        // There is one row for each item. The cast is needed because QCOMPARE wants both sides to
        // have the same type, and the model counts in int.
        QCOMPARE(confirm.rows()->count(), int(items.size()));
    }

    void trashSheetRows() {
        TrashConfirm confirm;
        // Between them the four items cover a folder below home, home itself, a hidden repository
        // folder and a place outside home. The first two names decode to the same text, so rows
        // must not be merged or looked up by what they display.
        confirm.setItems({trashItem("/home/ana/Movies/caf\xE9.mov", 2'000'000, false, FileKind::video),
                          trashItem("/home/ana/caf\xFF.mov", 0, false),  // same text once shown: still a row of its own
                          trashItem("/home/ana/.config", 5000, true, std::nullopt, true, true),
                          trashItem("/opt/tools/bin/", 1, true, FileKind::archive)},
                         home);
        const auto& rows = confirm.rows()->rows();
        QCOMPARE(rows.size(), 4);
        // Joins the values of a row in the model's own order: name, location, size, kind, folder,
        // then the two warning flags. Changing that order breaks these strings. A missing kind
        // leaves an empty text, hence the two blanks between bars below.
        const auto row = [&](int i) {
            QStringList out;
            for (const auto& value : rows[i].values) out << value.toString();
            return out.join(" | ");
        };
        QCOMPARE(row(0), QStringLiteral("caf\uFFFD.mov | Movies | 2 MB | video | false | false | false"));
        // An item directly in home has "Home" as its location, while one in a subfolder shows the
        // path relative to home, such as "Movies".
        QCOMPARE(row(1), QStringLiteral("caf\uFFFD.mov | Home | 0 bytes |  | false | false | false"));
        QCOMPARE(row(2), QStringLiteral(".config | Home | 5 KB |  | true | true | true"));
        // The trailing slash does not leave the name empty: it is "bin" and the location is its
        // parent. Outside home the location is absolute. A folder keeps its kind if it was given
        // one.
        QCOMPARE(row(3), QStringLiteral("bin | /opt/tools | 1 byte | archive | true | false | false"));
    }

    // A move made while scan 3 was the newest started: the tree leaves it out until the result of a
    // scan started after it, the Apps screen until such a scan's app inventory; results of the
    // scan running during the move, or older ones, never bring it back. A file put back by undo
    // is listed again until a later scan's result.
    void recentlyMovedByScanGeneration_data() {
        // Scans are numbered upwards. An entry stays hidden while the number of the result is not
        // greater than the number noted at the move, and the tree and the Apps screen are judged
        // separately, one by the scanned number and one by the inventoried number.
        QTest::addColumn<std::int64_t>("moveGeneration");
        QTest::addColumn<std::int64_t>("scanned");
        QTest::addColumn<std::int64_t>("inventoried");
        QTest::addColumn<bool>("inTree");
        QTest::addColumn<bool>("inApps");
        using G = std::int64_t;
        QTest::newRow("result of the scan running during the move") << G(3) << G(3) << G(2) << true << true;
        QTest::newRow("that scan's inventory too") << G(3) << G(3) << G(3) << true << true;
        QTest::newRow("an older result") << G(3) << G(2) << G(2) << true << true;
        // The tree has a result from scan 4, and 4 > 3, so it shows the truth again. The inventory
        // is still from scan 3, and 3 is not greater than 3, so the Apps screen must keep the app
        // hidden a little longer.
        QTest::newRow("a later scan, its inventory not yet") << G(3) << G(4) << G(3) << false << true;
        QTest::newRow("a later scan and its inventory") << G(3) << G(4) << G(4) << false << false;
        // Zero means that no scan had started. The first scan is number 1, and 1 > 0, so its
        // result already knows about the move.
        QTest::newRow("moved before any scan, the first one") << G(0) << G(1) << G(1) << false << false;
        // Results loaded from an earlier run count as generation 0 as well. They are not newer
        // than the move and must not bring the item back.
        QTest::newRow("moved before any scan, cached results") << G(0) << G(0) << G(0) << true << true;
    }
    void recentlyMovedByScanGeneration() {
        QFETCH(std::int64_t, moveGeneration);
        QFETCH(std::int64_t, scanned);
        QFETCH(std::int64_t, inventoried);
        QFETCH(bool, inTree);
        QFETCH(bool, inApps);
        RecentlyMoved moved;
        // Sets the generation that the following entries are stamped with, so it has to come
        // before record() and putBack().
        moved.begin(moveGeneration);
        moved.record("/home/ana/Applications/Notes.app", 8192);
        BigFile file;
        file.path = "/home/ana/film.mkv";
        moved.putBack(file);
        // Attached after the entries were made, so it counts only the signals of the sync below.
        QSignalSpy changed(&moved, &RecentlyMoved::changed);
        moved.sync(scanned, inventoried);
        // The two lookups answer for different screens: paths() is what the tree leaves out,
        // contains() is what the Apps screen leaves out. After a later scan without its inventory
        // the path is gone from the first and still in the second.
        QCOMPARE(moved.paths().contains("/home/ana/Applications/Notes.app"), inTree);
        // Files put back by undo follow the scan number alone, like the tree: once a later result
        // is in, it lists the file itself and the extra entry would show it twice.
        QCOMPARE(moved.returned().size(), inTree ? 1U : 0U);
        QCOMPARE(moved.contains("/home/ana/Applications/Notes.app"), inApps);
        // One sync sends at most one signal, even when it drops entries for both screens, and none
        // when it drops nothing, so views are not rebuilt for no reason.
        QCOMPARE(changed.count(), inTree && inApps ? 0 : 1);

        // Entries keep their own generations: a move during the later scan outlives its result.
        moved.begin(scanned);
        // Stamped with the number of the result just synced. Repeating that same sync must keep
        // it, because the number is equal and not greater, whatever happened to the older entry.
        moved.record("/home/ana/Downloads", 100);
        moved.sync(scanned, inventoried);
        QVERIFY(moved.paths().contains("/home/ana/Downloads"));
        // One above both numbers, so that it is later than each of the two entries. With a result
        // of 2 and a move at 3, adding one to the result alone would give 3, which would not
        // release the app recorded at 3.
        const std::int64_t later = std::max(scanned, moveGeneration) + 1;
        moved.sync(later, later);
        QVERIFY(moved.paths().empty());
        QVERIFY(!moved.contains("/home/ana/Applications/Notes.app") && !moved.contains("/home/ana/Downloads"));
    }

    // The components on screen: buttons report through their signals, busy disables only the
    // action, the sheet's keys and buttons, and the pictures in light and dark.
    void stripsOnScreen() {
        QmlHarness h(looks(false));
        // The handlers count on the surrounding Column, so the test can read from outside how
        // often each signal arrived. The second strip gets no properties and shows what the
        // defaults look like.
        QVERIFY(h.load(QStringLiteral(
            "Column { width: 560; spacing: 10; property int actions: 0; property int dismissals: 0;"
            "  OutcomeStrip { objectName: 'busyStrip'; width: 560; tone: 'done'; text: 'Moved 3 files to the Trash';"
            "    actionTitle: 'Undo'; actionHelp: 'Put them back where they were'; busy: true;"
            "    lines: ['a wasn\\'t moved: locked']; onActionTriggered: parent.actions++;"
            "    onDismissed: parent.dismissals++ }"
            "  OutcomeStrip { objectName: 'bare'; width: 560 }"
            "}")));
        auto* action = h.item("outcomeAction");
        QVERIFY(action && action->isVisible());
        QVERIFY(!action->isEnabled());
        // Dismissing must work while the action is busy: the strip can be put away without waiting
        // for the work to end.
        QVERIFY(h.click("outcomeDismiss"));
        QCOMPARE(h.root()->property("dismissals").toInt(), 1);
        QCOMPARE(h.root()->property("actions").toInt(), 0);
        // The action is enabled again by the property alone, with the same strip still loaded, and
        // only then does a click reach its signal.
        h.item("busyStrip")->setProperty("busy", false);
        QVERIFY(h.click("outcomeAction"));
        QCOMPARE(h.root()->property("actions").toInt(), 1);
        // No tone, no text, no lines: only the dismiss button, and no room kept for lines.
        auto* bare = h.item("bare");
        // The margin of 10 makes sure that a whole line is missing from the empty strip, not just
        // a pixel of rounding.
        QVERIFY(bare->implicitHeight() < h.item("busyStrip")->implicitHeight() - 10);
        h.shoot(QStringLiteral("strips"), QStringLiteral("outcome"));
        // Switches the appearance of the scene already loaded, so colours have to follow a change
        // at run time and not only at creation.
        h.setAppearance(looks(true));
        h.shoot(QStringLiteral("strips"), QStringLiteral("outcome"));
        // Errors in QML bindings appear as warnings and do not stop the scene, so without this
        // check a broken binding could pass unnoticed.
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The keyboard in a sheet opened over a window whose control had the focus: Return takes the
    // default button (or the focused one), Tab cycles inside the sheet, Escape cancels.
    void trashSheetKeyboard_data() {
        // Each row types its keys into a freshly opened sheet and gives how often each of the two
        // signals must have fired in the end.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("cancels");
        QTest::newRow("Return moves") << QList<int>{Qt::Key_Return} << 1 << 0;
        QTest::newRow("Enter moves") << QList<int>{Qt::Key_Enter} << 1 << 0;
        QTest::newRow("Escape cancels") << QList<int>{Qt::Key_Escape} << 0 << 1;
        // The sheet opens with the default on the move button, so one Tab reaches Cancel and
        // Return then presses the focused button. Two Tabs, in the next row, come round to the
        // move button again.
        QTest::newRow("Tab to Cancel, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Return} << 0 << 1;
        QTest::newRow("Tab around, Return") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 1 << 0;
        // No key here activates anything. Five Tabs go round the sheet more than twice, and the
        // focus is checked after each of them.
        QTest::newRow("Tabs stay inside")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab} << 0 << 0;
    }
    void trashSheetKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(int, moves);
        QFETCH(int, cancels);
        QmlHarness h(looks(false));
        // The button outside adds 100 to the moves, so a key that slips through to the window
        // behind would show up as 100 or more and could not be mistaken for a press in the sheet.
        QVERIFY(h.load(QStringLiteral(
            "Item {\n"
            "  id: root; width: 700; height: 560\n"
            "  property int cancels: 0\n"
            "  property int moves: 0\n"
            "  BorderedButton { objectName: 'outside'; text: 'Outside'; focus: true; onClicked: root.moves += 100 }\n"
            "  SheetPopup {\n"
            "    id: popup; objectName: 'popup'\n"
            "    contentItem: TrashConfirmSheet {\n"
            "      objectName: 'sheet'\n"
            "      confirm: TrashConfirm { objectName: 'confirm' }\n"
            "      onCancelled: { root.cancels++; popup.close() }\n"
            "      onMoved: { root.moves++; popup.close() }\n"
            "    }\n"
            "  }\n"
            "}")));
        h.root()->findChild<TrashConfirm*>("confirm")->setItems({trashItem("/home/ana/a.iso", 5000, false)}, home);
        h.view().requestActivate();
        // Items get active focus only in an active window, and the focus checks below depend on
        // it, so the test waits for the window system first.
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        // Gives the focus to a control behind the sheet before it opens. The sheet then has to
        // take it over, instead of merely starting in a window where nothing had it.
        h.item("outside")->forceActiveFocus(Qt::TabFocusReason);
        auto* popup = h.root()->findChild<QObject*>("popup");
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        // "opened" becomes true once the popup has finished opening, so keys are not sent in the
        // middle of its transition.
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* sheet = h.item("sheet");
        // Walks up from the focused item to the sheet, since the focus sits on a button somewhere
        // inside it. With no focused item at all the loop does not run and the answer is false.
        const auto focusInSheet = [&] {
            for (QQuickItem* item = h.view().activeFocusItem(); item; item = item->parentItem())
                if (item == sheet) return true;
            return false;
        };
        QVERIFY(focusInSheet());
        for (const int key : keys) {
            QTest::keyClick(&h.view(), Qt::Key(key));
            // A key that closes the sheet rightly takes the focus out of it, so the position is
            // checked only while the popup is visible.
            if (popup->property("visible").toBool()) QVERIFY2(focusInSheet(), qPrintable(QString::number(key)));
        }
        QCOMPARE(h.root()->property("moves").toInt(), moves);
        QCOMPARE(h.root()->property("cancels").toInt(), cancels);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Where the keyboard goes when a sheet closes: back to the control that opened it while that
    // can take it, else to the screen's list, also when what the sheet did disables or hides the
    // control a moment after it closed.
    void theKeyboardAfterASheet_data() {
        // What happens to the opener is described by two columns: the change itself, and whether
        // it comes before the sheet closes or just after.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("openerAfter");  // what moving does to the opener: "", "disabled", "hidden"
        QTest::addColumn<bool>("later");
        QTest::addColumn<QString>("focused");
        // Cancelling never calls changeOpener(), so "disabled" has no effect in this row and the
        // focus must return to the opener.
        QTest::newRow("cancelled") << int(Qt::Key_Escape) << "disabled" << false << "opener";
        QTest::newRow("moved, opener kept") << int(Qt::Key_Return) << "" << false << "opener";
        QTest::newRow("moved, opener disabled") << int(Qt::Key_Return) << "disabled" << false << "list";
        // Here the opener can still take the focus at the moment of closing and loses that ability
        // right after. The keyboard must then move on to the list instead of staying on a control
        // that cannot use it.
        QTest::newRow("moved, opener disabled later") << int(Qt::Key_Return) << "disabled" << true << "list";
        QTest::newRow("moved, opener hidden later") << int(Qt::Key_Return) << "hidden" << true << "list";
    }
    void theKeyboardAfterASheet() {
        QFETCH(int, key);
        QFETCH(QString, openerAfter);
        QFETCH(bool, later);
        QFETCH(QString, focused);
        QmlHarness h(looks(false));
        // The timer with interval 0 runs in a later turn of the event loop, after close() has
        // returned; that is how the late change is made. keyboardAfter names the item to fall back
        // on when the opener cannot take the focus.
        QVERIFY2(h.load(QStringLiteral(
                     "Item {\n"
                     "  id: root; width: 700; height: 560\n"
                     "  property string openerAfter\n"
                     "  property bool later\n"
                     "  function changeOpener() {\n"
                     "    if (openerAfter === 'disabled') opener.enabled = false\n"
                     "    if (openerAfter === 'hidden') opener.visible = false\n"
                     "  }\n"
                     "  Column {\n"
                     "    BorderedButton { id: opener; objectName: 'opener'; text: 'Move'; onClicked: popup.open() }\n"
                     "    ListView { id: list; objectName: 'list'; width: 200; height: 100; activeFocusOnTab: true }\n"
                     "  }\n"
                     "  Timer { id: afterwards; interval: 0; onTriggered: root.changeOpener() }\n"
                     "  SheetPopup {\n"
                     "    id: popup; objectName: 'popup'; keyboardAfter: list\n"
                     "    contentItem: TrashConfirmSheet {\n"
                     "      confirm: TrashConfirm { objectName: 'confirm' }\n"
                     "      onCancelled: popup.close()\n"
                     "      onMoved: { if (!root.later) root.changeOpener(); popup.close(); if (root.later) "
                     "afterwards.start() }\n"
                     "    }\n"
                     "  }\n"
                     "}")),
                 qPrintable(h.warnings().join('\n')));
        h.root()->setProperty("openerAfter", openerAfter);
        h.root()->setProperty("later", later);
        h.root()->findChild<TrashConfirm*>("confirm")->setItems({trashItem("/home/ana/a.iso", 5000, false)}, home);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        h.item("opener")->forceActiveFocus(Qt::TabFocusReason);
        // Space presses the focused opener, so the sheet is opened from the keyboard through a
        // real control, and there is an opener to return to.
        QTest::keyClick(&h.view(), Qt::Key_Space);
        auto* popup = h.root()->findChild<QObject*>("popup");
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::keyClick(&h.view(), Qt::Key(key));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QTRY_VERIFY(h.item(qPrintable(focused))->hasActiveFocus());
        // Controls draw their focus ring only when the focus arrived for a keyboard reason.
        // Returning the focus is therefore not enough: it must come back in a way that lets the
        // user see where it is.
        if (focused == QLatin1String("opener"))
            QVERIFY(h.item("opener")->property("visualFocus").toBool());  // its ring
        // The opener back later (something ticked again) leaves the keyboard where it went.
        h.item("opener")->setEnabled(true);
        h.item("opener")->setVisible(true);
        // Lets events posted by the two changes run before the focus is looked at again, so a
        // delayed grab by the opener would be noticed.
        QCoreApplication::processEvents();
        QVERIFY(h.item(qPrintable(focused))->hasActiveFocus());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Sheets one after another on one screen: Return presses the button drawn as the default
    // ("Move to Trash", the alert's accept) unless Tab has visibly put the focus on Cancel, whatever
    // a click or an earlier sheet left focused. Steps: "open", "click:<part>", "press:<part>" (pressed
    // and dragged off, so nothing is clicked), or a key name; parts are "cancel" and "move".
    void sheetsInARowKeepReturnOnTheDefault_data() {
        // A row is a short script for one of two sheets. Both run the same scripts with the same
        // expected counts, so the two kinds cannot drift apart in how they treat Return.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("cancels");
        for (const char* sheet : {"trash", "alert"}) {
            // Fills the first column and hands back the row, so the lines below add only the steps
            // and counts. The sheet's name goes into the row's name, which keeps the names
            // distinct, as in "trash: Moved, then Return".
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", sheet, name) << QString::fromLatin1(sheet);
            };
            // The first round is cancelled by mouse, which leaves Cancel as the button last used.
            // Return in the second round must still move: 1 move and 1 cancel.
            row("Cancel clicked, then Return") << QStringList{"open", "click:cancel", "open", "Return"} << 1 << 1;
            row("Cancel clicked, then Enter") << QStringList{"open", "click:cancel", "open", "Enter"} << 1 << 1;
            row("Cancel clicked twice, then Return")
                << QStringList{"open", "click:cancel", "open", "click:cancel", "open", "Return"} << 1 << 2;
            // The counterpart to the rows above: here Tab puts the focus on Cancel in sight of the
            // user, so Return has to cancel, giving 2 cancels and no move.
            row("Cancel clicked, then Tab to Cancel, Return")
                << QStringList{"open", "click:cancel", "open", "Tab", "Return"} << 0 << 2;
            row("Tab to Cancel, Escape, then Return")
                << QStringList{"open", "Tab", "Escape", "open", "Return"} << 1 << 1;
            // A mouse press can focus a button without clicking it. That focus was not asked for
            // by keyboard, so Return still takes the default, and the sheet is never cancelled.
            row("Cancel pressed and dragged off, Return") << QStringList{"open", "press:cancel", "Return"} << 1 << 0;
            row("Moved, then Return") << QStringList{"open", "click:move", "open", "Return"} << 2 << 0;
        }
    }
    void sheetsInARowKeepReturnOnTheDefault() {
        QFETCH(QString, sheet);
        QFETCH(QStringList, steps);
        QFETCH(int, moves);
        QFETCH(int, cancels);
        QmlHarness h(looks(false));
        const bool trash = sheet == QLatin1String("trash");
        // The alert has no handler for cancelling here, so its cancels are worked out as closes
        // minus moves: a confirmed alert adds one to both, and one that is merely closed adds to
        // closes alone.
        QVERIFY(h.load(trash ? QStringLiteral("Item {\n"
                                              "  id: root; width: 700; height: 560\n"
                                              "  property int cancels: 0\n"
                                              "  property int moves: 0\n"
                                              "  SheetPopup {\n"
                                              "    id: popup; objectName: 'popup'\n"
                                              "    contentItem: TrashConfirmSheet {\n"
                                              "      confirm: TrashConfirm { objectName: 'confirm' }\n"
                                              "      onCancelled: { root.cancels++; popup.close() }\n"
                                              "      onMoved: { root.moves++; popup.close() }\n"
                                              "    }\n"
                                              "  }\n"
                                              "}")
                             : QStringLiteral("Item {\n"
                                              "  id: root; width: 700; height: 560\n"
                                              "  property int closes: 0\n"
                                              "  property int moves: 0\n"
                                              "  readonly property int cancels: closes - moves\n"
                                              "  AlertDialog {\n"
                                              "    objectName: 'popup'; title: 'Put it back?'; acceptText: 'Put Back'\n"
                                              "    rejectText: 'Cancel'\n"
                                              "    onConfirmed: root.moves++\n"
                                              "    onClosed: root.closes++\n"
                                              "  }\n"
                                              "}")));
        if (trash)
            h.root()->findChild<TrashConfirm*>("confirm")->setItems({trashItem("/home/ana/a.iso", 5000, false)}, home);
        // Translates the neutral names of the steps into the object names of each sheet, so the
        // scripts need not know which sheet they run on.
        const QHash<QString, const char*> parts =
            trash ? QHash<QString, const char*>{{"cancel", "trashCancel"}, {"move", "trashMove"}}
                  : QHash<QString, const char*>{{"cancel", "popupReject"}, {"move", "popupAccept"}};
        const QHash<QString, Qt::Key> keys{
            {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Tab", Qt::Key_Tab}, {"Escape", Qt::Key_Escape}};
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        auto* popup = h.root()->findChild<QObject*>("popup");
        for (const QString& step : steps) {
            const QString part = step.section(':', 1);
            if (step == QLatin1String("open")) {
                // The previous round may still be fading out. Opening only after it is gone makes
                // each round begin from a closed popup.
                QTRY_VERIFY(!popup->property("visible").toBool());
                QVERIFY(QMetaObject::invokeMethod(popup, "open"));
                QTRY_VERIFY(popup->property("opened").toBool());
            } else if (step.startsWith(QLatin1String("click:"))) {
                QVERIFY(h.click(parts.value(part)));
            } else if (step.startsWith(QLatin1String("press:"))) {
                QQuickItem* button = h.item(parts.value(part));
                QVERIFY(button);
                const QPoint on = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
                // A point 40 pixels above the button's top edge. Because the release falls outside
                // the button, the press does not become a click.
                const QPoint off = button->mapToScene(QPointF(button->width() / 2, -40)).toPoint();
                QTest::mousePress(&h.view(), Qt::LeftButton, Qt::NoModifier, on);
                QTest::mouseMove(&h.view(), off);
                QTest::mouseRelease(&h.view(), Qt::LeftButton, Qt::NoModifier, off);
                // Confirms that the drag itself closed nothing, so the counts at the end come from
                // the Return that follows.
                QVERIFY(popup->property("visible").toBool());
            } else {
                // A misspelt step would otherwise be looked up as a default key and typed
                // silently; this makes the row fail with the offending word.
                QVERIFY2(keys.contains(step), qPrintable(step));
                QTest::keyClick(&h.view(), keys.value(step));
            }
        }
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(h.root()->property("moves").toInt(), moves);
        QCOMPARE(h.root()->property("cancels").toInt(), cancels);
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // An alert is heard whole as it opens: its title as its name, its message as its description,
    // the title first inside it. One that confirms what cannot be undone opens on Cancel, the
    // default: Return and Space cancel, and only Tab reaches the button that does it.
    void anAlertIsHeardAndWhatCannotBeUndoneOpensOnCancel_data() {
        // The keys are packed into one string, a letter each. "TR" is Tab and then Return, pressed
        // without anything in between.
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QString>("keys");  // typed once it is open: R Return, S Space, T Tab
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("for good, Return") << true << "R"
                                          << "Cancel" << false;
        QTest::newRow("for good, Space") << true << "S"
                                         << "Cancel" << false;
        // The destructive button takes one deliberate Tab to reach. Going on once more, in the
        // next row, comes back to Cancel, so with two buttons the focus goes round in a circle.
        QTest::newRow("for good, Tab, Return") << true << "TR"
                                               << "Delete" << true;
        QTest::newRow("for good, Tab, Tab, Return") << true << "TTR"
                                                    << "Cancel" << false;
        // An alert for something that can be undone opens on its accept button, so Return alone
        // confirms.
        QTest::newRow("undoable, Return") << false << "R"
                                          << "Delete" << true;
    }
    void anAlertIsHeardAndWhatCannotBeUndoneOpensOnCancel() {
        QFETCH(bool, destructive);
        QFETCH(QString, keys);
        QFETCH(QString, focused);
        QFETCH(bool, confirmed);
        QmlHarness h(looks(false));
        QVERIFY(h.load(QStringLiteral(
            "Item {\n"
            "  id: root; width: 700; height: 560\n"
            "  property bool confirmed: false\n"
            "  BorderedButton { id: opener; objectName: 'opener'; text: 'Empty'; onClicked: alert.open() }\n"
            "  AlertDialog {\n"
            "    id: alert; objectName: 'popup'; title: 'Permanently delete 2 GB?'\n"
            "    message: \"This can't be undone.\"; acceptText: 'Delete'; rejectText: 'Cancel'\n"
            "    onConfirmed: root.confirmed = true\n"
            "  }\n"
            "}")));
        auto* popup = h.root()->findChild<QObject*>("popup");
        // Set before the alert opens, because it decides which button has the focus at that
        // moment.
        popup->setProperty("destructive", destructive);
        h.view().requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&h.view(), testing::patientWaitMs));
        h.item("opener")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&h.view(), Qt::Key_Space);
        QTRY_VERIFY(popup->property("opened").toBool());
        // Compares everything assistive technology gets from the popup in one go, so a missing
        // description fails as surely as a wrong name.
        QCOMPARE(testing::heardPopup(popup), testing::dialogHeard(QStringLiteral("Permanently delete 2 GB?"),
                                                                  QStringLiteral("This can't be undone.")));
        const testing::HeardFocus first{destructive ? "Cancel" : "Delete", true};
        QCOMPARE(testing::heardFocus(h.view()), first);
        const QHash<QChar, Qt::Key> typed{{'R', Qt::Key_Return}, {'S', Qt::Key_Space}, {'T', Qt::Key_Tab}};
        for (const QChar key : keys) {
            // The focus is checked before a key that presses a button, since afterwards the alert
            // is closing. Tab is left out because it only moves towards the expected button.
            if (key == 'R' || key == 'S') QCOMPARE(testing::heardFocus(h.view()).name, focused);
            QTest::keyClick(&h.view(), typed.value(key));
        }
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(h.root()->property("confirmed").toBool(), confirmed);
        // The keyboard returns to the opener whether the alert was confirmed or cancelled; it is
        // retried because this happens as the popup closes.
        QTRY_VERIFY(h.item("opener")->hasActiveFocus());
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // The tone icon stays left of the sentence, whatever the sentence and the width: it is never
    // drawn over the first letter, and the dismiss button stays in the strip.
    void outcomeStripKeepsItsIconClear_data() {
        // The tone, text and action go straight into single-quoted QML strings, so a row's text
        // must not contain a plain apostrophe. The long name uses curly quotes, which do no harm
        // there.
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("width");
        const QString remove = QStringLiteral(
            "Remove Very Long Application Name 2026 with your software manager \u2014 its data can be cleaned "
            "here afterwards");
        // From a width where the long sentences must wrap to one with plenty of room, so both the
        // wrapped and the loose layout are measured with the same texts.
        for (const int width : {300, 520, 900}) {
            QTest::addRow("warning, long, %d", width) << "warning" << remove << "" << width;
            QTest::addRow("warning, action, %d", width) << "warning"
                                                        << "Nothing was moved to the Trash"
                                                        << "Try Again" << width;
            QTest::addRow("done, long, action, %d", width) << "done" << remove << "Undo" << width;
            // A file name with no space to break at, as a failed reveal names it.
            QTest::addRow("warning, one long name, %d", width)
                << "warning"
                << QStringLiteral(
                       "No file manager could be opened to show \u201Ca-very-long-name-for-a-holiday-film-"
                       "from-the-summer-of-two-thousand-twenty-four-final-cut.mkv\u201D.")
                << "" << width;
            QTest::addRow("done, short, action, %d", width) << "done"
                                                            << "Moved 3 files to the Trash"
                                                            << "Undo" << width;
        }
    }
    // A narrow line keeps its figure whole, up to the largest unit the formatter writes.
    void narrowLinesKeepFiguresWhole() {
        // The same font is used for measuring and for fitting; the width below would mean nothing
        // with another one.
        const QFont font;
        for (const char* unit : {"GB", "TB", "PB", "EB"}) {
            const QString figure = QStringLiteral("1.2 ") + QLatin1String(unit);
            const QString text =
                QStringLiteral("Freed ") + figure + QStringLiteral(" from a folder of a rather long name");
            // Three times the figure's own width: enough for the figure with something around it,
            // but too narrow for the whole sentence, so the text has to be shortened somewhere
            // other than in the figure.
            const qreal width = QFontMetricsF(font).horizontalAdvance(figure) * 3;
            QVERIFY2(fitKeepingFigures(text, font, width).contains(figure), unit);
        }
    }

    // QtTest pairs this with its data function by name, so the test standing between the two makes
    // no difference.
    void outcomeStripKeepsItsIconClear() {
        QFETCH(QString, tone);
        QFETCH(QString, text);
        QFETCH(QString, action);
        QFETCH(int, width);
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            // The width is filled in first, then the three strings in a single call, which
            // replaces them in one pass. Filled in one after another, a text containing something
            // like "%4" would be changed by the next replacement.
            QVERIFY(h.load(QStringLiteral("OutcomeStrip { width: %1; tone: '%2'; text: '%3'; actionTitle: '%4';"
                                          "  lines: ['a.iso wasn\\'t moved: it is open'] }")
                               .arg(width)
                               .arg(tone, text, action)));
            // The layout runs after loading, so positions mean nothing until the sentence has a
            // width.
            QTRY_VERIFY(h.item("outcomeText")->width() > 0);
            // Measured as the full 15 by 15 box instead of the item's current size: an icon
            // squeezed to nothing would pass the overlap check too easily. Its real width is
            // checked separately below.
            const QRectF icon = h.item("outcomeTone")->mapRectToScene(QRectF(0, 0, 15, 15));
            QQuickItem* sentence = h.item("outcomeText");
            const QRectF words = sentence->mapRectToScene(QRectF(0, 0, sentence->width(), sentence->height()));
            QVERIFY2(icon.right() <= words.left(),
                     qPrintable(QStringLiteral("%1 > %2").arg(icon.right()).arg(words.left())));
            QCOMPARE(h.item("outcomeTone")->width(), 15.0);
            // Centred on the sentence's first line, however tall the row around them is.
            const qreal firstLine =
                std::min(QFontMetricsF(sentence->property("font").value<QFont>()).height(), words.height());
            const qreal lineMiddle = words.top() + firstLine / 2;
            QVERIFY2(
                qAbs(icon.center().y() - lineMiddle) <= 1,
                qPrintable(QStringLiteral("icon middle %1, line middle %2").arg(icon.center().y()).arg(lineMiddle)));
            QQuickItem* dismiss = h.item("outcomeDismiss");
            QVERIFY(dismiss->mapToScene(QPointF(dismiss->width(), 0)).x() <= width);
            // Together with the check above, this puts everything in order from left to right:
            // icon, sentence, dismiss button, right edge of the strip.
            QVERIFY(words.right() <= dismiss->mapToScene(QPointF(0, 0)).x());
            // Only the narrowest width is pictured, as the tightest layout. The name is built from
            // the row, so a short warning with an action becomes "warning-narrow-action-short";
            // short means under 40 characters.
            if (width == 300)
                h.shoot(QStringLiteral("strips"), tone + QStringLiteral("-narrow-") +
                                                      (action.isEmpty() ? "plain" : "action") +
                                                      (text.size() < 40 ? "-short" : ""));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // A strip that shows only once it has something to say, in a screen's column: a long name
    // wraps inside it, clear of the icon and the dismiss button.
    void outcomeStripShownLaterInAColumnKeepsItsSentenceInside() {
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            RevealNotice notice;
            // The notice starts as null and is bound later, so the strip goes through the stages
            // of having no notice, having one with nothing to say, and having a failure to show.
            QVERIFY(h.load(QStringLiteral(
                "ColumnLayout { id: column; width: 800; height: 300; property RevealNotice notice: null;"
                "  Item { Layout.fillHeight: true; Layout.fillWidth: true }"
                "  RevealStrip { objectName: 'strip'; notice: column.notice; Layout.fillWidth: true } }")));
            h.root()->setProperty("notice", QVariant::fromValue(&notice));
            // Changes may reach the strip by posted calls. They are handled before checking that
            // it is hidden, so the check is not passed merely by being early.
            QVERIFY(testing::postedCallsHandled());
            QVERIFY(!h.item("strip")->isVisible());
            notice.reportFailure(
                "/home/ana/Videos/a-very-long-name-for-a-holiday-film-from-the-summer-of-two-thousand-"
                "twenty-four-final-cut.mkv");
            // A strip that was hidden has not been laid out in the column, so its width arrives
            // only after the failure makes it visible. The sentence must wrap to that late width
            // and not to one worked out before.
            QTRY_VERIFY(h.item("strip")->width() > 0);
            QQuickItem* sentence = h.item("outcomeText");
            QTRY_VERIFY(sentence->property("room").toDouble() > 0);
            // "room" is the width the strip grants its sentence. Waiting for the sentence to fit
            // inside it ensures that the wrapped layout is measured, not a passing state.
            QTRY_VERIFY(sentence->width() <= sentence->property("room").toDouble());
            const QRectF words = sentence->mapRectToScene(QRectF(0, 0, sentence->width(), sentence->height()));
            const QRectF icon = h.item("outcomeTone")->mapRectToScene(QRectF(0, 0, 15, 15));
            QQuickItem* dismiss = h.item("outcomeDismiss");
            QVERIFY2(icon.right() <= words.left(),
                     qPrintable(QStringLiteral("%1 > %2").arg(icon.right()).arg(words.left())));
            QVERIFY2(
                words.right() <= dismiss->mapToScene(QPointF(0, 0)).x(),
                qPrintable(QStringLiteral("%1 > %2").arg(words.right()).arg(dismiss->mapToScene(QPointF(0, 0)).x())));
            h.shoot(QStringLiteral("strips"), QStringLiteral("shown-later-long-name"));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }

    // The sheet stands here without a popup around it, so pressing its buttons closes nothing and
    // both can be tried one after another on the same sheet.
    void trashSheetOnScreen() {
        QmlHarness h(looks(false));
        QVERIFY(
            h.load(QStringLiteral("TrashConfirmSheet { property int cancels: 0; property int moves: 0;"
                                  "  confirm: TrashConfirm { objectName: 'confirm' }"
                                  "  onCancelled: cancels++; onMoved: moves++ }")));
        auto* confirm = h.root()->findChild<TrashConfirm*>("confirm");
        QVERIFY(confirm);
        std::vector<TrashConfirmItem> many;
        // The item number serves as the size, so the sizes run from 0 to 29 bytes.
        for (int i = 0; i < 30; ++i)
            many.push_back(trashItem("/home/ana/Downloads/file" + std::to_string(i), i, false));
        // One row gets both warnings and another gets a kind, so the pictures show these rows
        // among plain ones.
        many[3].hidden = many[3].repository = true;
        many[4].kind = FileKind::video;
        confirm->setItems(many, home);
        QTRY_COMPARE(h.root()->width(), 420.0);
        QTRY_VERIFY(h.root()->implicitHeight() > 300);
        // Without a popup nobody sizes the sheet, so the test gives it the height it asks for and
        // fits the window to it.
        h.root()->setHeight(h.root()->implicitHeight());
        h.view().resize(h.root()->size().toSize());
        // Many rows: the list stops at 260 and scrolls; total and buttons stay in view.
        auto* list = h.item("trashList");
        QTRY_COMPARE(list->height(), 260.0);
        QVERIFY(h.root()->implicitHeight() < 460);
        // Every size and the total end on one edge, beside the scroll bar or without it.
        const auto rightEdge = [&h](const char* name) {
            QQuickItem* item = h.item(name);
            return item ? item->mapToScene(QPointF(item->width(), 0)).x() : -1.0;
        };
        QCOMPARE(rightEdge("trashSize0"), rightEdge("trashTotal"));
        h.shoot(QStringLiteral("trash-sheet"), QStringLiteral("many"));
        h.setAppearance(looks(true));
        h.shoot(QStringLiteral("trash-sheet"), QStringLiteral("many"));
        QVERIFY(h.click("trashCancel"));
        QVERIFY(h.click("trashMove"));
        QCOMPARE(h.root()->property("cancels").toInt(), 1);
        QCOMPARE(h.root()->property("moves").toInt(), 1);
        h.view().requestActivate();
        // Puts the focus on the sheet itself and not on one of its buttons, so Escape and Return
        // have to be handled by the sheet. Each raises its count from 1 to 2.
        h.root()->forceActiveFocus();
        QTest::keyClick(&h.view(), Qt::Key_Escape);
        QTest::keyClick(&h.view(), Qt::Key_Return);
        QCOMPARE(h.root()->property("cancels").toInt(), 2);
        QCOMPARE(h.root()->property("moves").toInt(), 2);
        // Replacing the items under a loaded sheet must shrink the list again, and without a
        // scroll bar the sizes still have to line up with the total.
        confirm->setItems({trashItem("/home/ana/a.iso", 5000, false)}, home);
        QTRY_VERIFY(list->height() < 100);
        QTRY_COMPARE(rightEdge("trashSize0"), rightEdge("trashTotal"));
        // None: the list has no height between its dividers.
        confirm->setItems({}, home);
        QTRY_COMPARE(list->height(), 0.0);
        QCOMPARE(h.item("trashTitle")->property("text").toString(), QStringLiteral("Move 0 items to the Trash?"));
        QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
    }

    // Many rows with long names and warnings, in a window wide and tall, or short: the sheet stays
    // inside the window, the list gives up height, and its last row, scrolled to, ends above the
    // divider over "Total", with the total and the buttons whole below it.
    void trashSheetFitsTheWindow_data() {
        // The heights go from one with ample room to one lower than the 420 pixel row, where the
        // list has to give up nearly everything it can spare.
        QTest::addColumn<int>("height");
        QTest::newRow("1400 x 900") << 900;
        QTest::newRow("1400 x 600") << 600;
        QTest::newRow("1400 x 420") << 420;
        QTest::newRow("1400 x 340") << 340;
    }
    void trashSheetFitsTheWindow() {
        QFETCH(int, height);
        std::vector<TrashConfirmItem> many;
        // The three remainders spread folders and both warnings over the rows in different
        // rhythms, so they also meet: item 17 has both warnings. The LL suffix makes the sizes
        // 64-bit; in 32-bit int the third, 3,000,000,000, would overflow.
        for (int i = 0; i < 24; ++i)
            many.push_back(trashItem("/home/ana/Projects/client-archive-" + std::to_string(i) +
                                         "/build/output/a very long file name that goes on and on " +
                                         std::to_string(i) + ".tar.gz",
                                     1'000'000'000LL * (i + 1), i % 3 == 0, {}, i % 4 == 1, i % 5 == 2));
        for (const bool dark : {false, true}) {
            QmlHarness h(looks(dark));
            QVERIFY(
                h.load(QStringLiteral(
                           "Rectangle {\n"
                           "  width: 1400; height: %1; color: Colors.windowBackground\n"
                           "  SheetPopup {\n"
                           "    objectName: 'popup'\n"
                           "    contentItem: TrashConfirmSheet { confirm: TrashConfirm { objectName: 'confirm' } }\n"
                           "  }\n"
                           "}")
                           .arg(height)));
            h.root()->findChild<TrashConfirm*>("confirm")->setItems(many, home);
            auto* popup = h.root()->findChild<QObject*>("popup");
            QVERIFY(QMetaObject::invokeMethod(popup, "open"));
            QTRY_VERIFY(popup->property("opened").toBool());
            auto* list = h.item("trashList");
            QTRY_VERIFY(list->height() > 0);
            h.view().grabWindow();  // a frame lays out what changed
            // Everything is compared in scene coordinates, since the list, its rows and the
            // buttons have different parents.
            const auto box = [](QQuickItem* item) {
                return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            };
            const QRectF listBox = box(list);
            QVERIFY(listBox.top() >= 0);
            // Each of the three must begin at or below the end of the list and finish inside the
            // window, so neither the list may cover them nor a low window cut them off.
            for (const char* name : {"trashTotal", "trashMove", "trashCancel"}) {
                const QRectF b = box(h.item(name));
                QVERIFY2(b.top() >= listBox.bottom() && b.bottom() <= height,
                         qPrintable(QStringLiteral("%1 at %2..%3, list ends at %4")
                                        .arg(name)
                                        .arg(b.top())
                                        .arg(b.bottom())
                                        .arg(listBox.bottom())));
            }
            // The largest scroll position: the content's height less the visible height, which
            // places the end of the content at the bottom of the list.
            list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
            const QByteArray last = "trashLocation" + QByteArray::number(int(many.size()) - 1);
            // With 24 items the last row is "trashLocation23". It is looked for after scrolling
            // because a list view need not have created rows that were far out of sight.
            QVERIFY(h.item(last.constData()));
            const QRectF lastRow = box(h.item(last.constData()));
            // Half a pixel is allowed because positions are fractional and may be rounded during
            // layout.
            QVERIFY2(
                lastRow.bottom() <= listBox.bottom() + 0.5,
                qPrintable(
                    QStringLiteral("last row ends at %1, list at %2").arg(lastRow.bottom()).arg(listBox.bottom())));
            h.shoot(QStringLiteral("trash-sheet"), QStringLiteral("long-%1").arg(height));
            QVERIFY2(h.warnings().isEmpty(), qPrintable(h.warnings().join('\n')));
        }
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because a class with Q_OBJECT is defined in a .cpp file, so its generated
// code has to be compiled here.
QTEST_MAIN(StripsTest)
#include "strips_test.moc"
