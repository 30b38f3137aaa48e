// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/text/figure_fit.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <vector>

namespace quillmoor {

namespace {

// Shortens a line to a pixel width by splitting it into runs, byte counts and the words between
// them, and eliding only the words. Text that already fits comes back untouched. Otherwise
// fitKeepingFigures builds the runs in reading order, then joins and measures them and cuts the
// widest words, again and again, until the line fits or no words are left to cut.
struct Run {
    QString lead;  // the spaces before the words, kept
    QString words;
    QString trail;  // the spaces after them, kept
    bool figure = false;
    QString shown() const { return lead + words + trail; }
};

void addWords(std::vector<Run>& runs, const QString& text) {
    if (text.isEmpty()) return;
    qsizetype first = 0;
    while (first < text.size() && text.at(first).isSpace()) ++first;
    qsizetype last = text.size();
    while (last > first && text.at(last - 1).isSpace()) --last;
    // Text of spaces alone lands whole in lead with empty words, so it keeps its place in the line
    // but is never picked for cutting.
    runs.push_back({text.left(first), text.mid(first, last - first), text.mid(last), false});
}

}  // namespace

QString fitKeepingFigures(const QString& text, const QFont& font, qreal width) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return text;
    // The closing word boundary keeps a longer word such as "MBx" from counting as a unit.
    static const QRegularExpression figure(QStringLiteral("\\d[\\d.,]*[\\s\u00A0](?:bytes?|KB|MB|GB|TB|PB|EB)\\b"));
    std::vector<Run> runs;
    qsizetype at = 0;
    for (auto it = figure.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        addWords(runs, text.mid(at, match.capturedStart() - at));
        runs.push_back({{}, match.captured(), {}, true});
        at = match.capturedEnd();
    }
    addWords(runs, text.mid(at));

    const QString ellipsis(QChar(0x2026));
    const auto total = [&] {
        QString line;
        for (const Run& run : runs) line += run.shown();
        return line;
    };
    // Each step cuts the widest words by what is still too much; a run cut down to "…" is spent.
    for (;;) {
        const QString line = total();
        const qreal excess = metrics.horizontalAdvance(line) - width;
        if (excess <= 0) return line;
        Run* widest = nullptr;
        qreal widestWidth = 0;
        for (Run& run : runs) {
            if (run.figure || run.words.isEmpty() || run.words == ellipsis) continue;
            const qreal w = metrics.horizontalAdvance(run.words);
            if (w > widestWidth) {
                widest = &run;
                widestWidth = w;
            }
        }
        // With all words spent, the original text is elided, not the line of ellipses built so
        // far.
        if (!widest) return metrics.elidedText(text, Qt::ElideRight, width);
        const QString cut = metrics.elidedText(widest->words, Qt::ElideMiddle, widestWidth - excess);
        // A cut equal to the words would repeat the same pass forever; the bare ellipsis retires
        // the run, as the search above skips it.
        widest->words = cut.isEmpty() || cut == widest->words ? ellipsis : cut;
    }
}

}  // namespace quillmoor
