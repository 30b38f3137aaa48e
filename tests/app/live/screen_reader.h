// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A screen reader's ear on the accessibility bus: the listener (a11y_listener.py) as a child of the
// test, what it heard, and its answers. Every wait is for something heard, or for the listener to
// say it has caught up with the app; none is for a time. Each has a whole program's bound: what is
// heard comes from the real app (sanitized, on a machine busy many times over) through the bus and
// a listener of its own, and any of them can take many seconds to answer there.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

#include "patient_waits.h"
#include "test_support/owned_process.h"

namespace quillmoor::testing {

// One event heard: its type and detail, and its source as it was when heard.
struct Heard {
    QString type;  // "object:state-changed:showing", …
    int detail = 0;
    QString role, name, description, text;
    bool offScreen = false;  // came up or took the focus while it, or something above it, was not showing
    double seconds = 0;      // on the listener's clock, as it came in
    // A later event of its kind from its source had come in when the source was asked: its role,
    // name, description and place on screen may be that later event's, as a reader asking late
    // hears them.
    bool stale = false;

    static Heard parse(const QString& line) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 9) return {};
        return {f[0],
                f[1].toInt(),
                f[2],
                f[3],
                f[4],
                f[5],
                f[6] == QLatin1String("0"),
                f[7].toDouble(),
                f[8] == QLatin1String("1")};
    }
    QString shown() const { return QStringLiteral("%1 \"%2\" \"%3\"").arg(role, name, description); }
    bool is(const char* eventType) const { return type == QLatin1String(eventType); }
    bool changed() const {
        return is("object:property-change:accessible-name") || is("object:property-change:accessible-description") ||
               is("object:property-change:accessible-value") || is("object:value-changed");
    }
};

using HeardTest = std::function<bool(const Heard&)>;

class ScreenReader {
public:
    struct Focus {
        QString role, name;
        bool focused = false, onScreen = false;
        QString text() const {
            return QStringLiteral("%1 \"%2\"%3%4")
                .arg(role, name, focused ? "" : " (no longer focused)", onScreen ? "" : " (not on screen)");
        }
    };

    ~ScreenReader() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();  // the listener ends with its input
        if (!process_.waitForFinished(wholeAppWaitMs)) {
            process_.kill();
            process_.waitForFinished(wholeAppWaitMs);
        }
    }

    // Starts the listener in `environment` and waits until it listens.
    bool start(const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        test::endWithThisProgram(process_);
        process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUILLMOOR_A11Y_LISTENER)});
        return waitForWholeApp([&] { return !read() || lines_.contains(QLatin1String("ready")); }) &&
               lines_.contains(QLatin1String("ready"));
    }

    // Waits until the listener has told everything the app sent before now.
    [[nodiscard]] bool catchUp() {
        const QString token = QString::number(++asked_);
        process_.write(("sync " + token + "\n").toUtf8());
        return answer(QStringLiteral("synced\t") + token).has_value();
    }

    // The object that last took the focus, as it is now.
    Focus focus() {
        const QString token = QString::number(++asked_);
        process_.write(("focus " + token + "\n").toUtf8());
        const auto line = answer(QStringLiteral("focus\t") + token + QLatin1Char('\t'));
        if (!line) return {};
        const QStringList f = line->split(QLatin1Char('\t'));
        if (f.size() < 6) return {};
        return {f[2], f[3], f[4] == QLatin1String("1"), f[5] == QLatin1String("1")};
    }

    // Events heard so far, and the first from index `from` on that passes `test`.
    qsizetype count() {
        read();
        return events_.size();
    }
    [[nodiscard]] bool waitHeard(qsizetype from, const HeardTest& test) {
        return waitForWholeApp([&] { return !read() || find(from, test) >= 0; }) && find(from, test) >= 0;
    }
    Heard first(qsizetype from, const HeardTest& test) const {
        const qsizetype at = find(from, test);
        return at < 0 ? Heard{} : events_[at];
    }
    // The index of the first event from index `from` on that passes `test`, or count() when none does.
    qsizetype indexOf(qsizetype from, const HeardTest& test) const {
        const qsizetype at = find(from, test);
        return at < 0 ? events_.size() : at;
    }
    QList<Heard> all(qsizetype from, const HeardTest& test) const {
        QList<Heard> found;
        for (qsizetype i = from; i < events_.size(); ++i)
            if (test(events_[i])) found << events_[i];
        return found;
    }
    // Everything the listener printed, for a failure's message.
    QString transcript() {
        read();
        return lines_.join(QLatin1Char('\n'));
    }

    // What came up or took the focus from index `from` on while not on screen, each said after `step`.
    QStringList offScreen(qsizetype from, const QString& step) const {
        QStringList found;
        // One asked late (shown, then hidden again by the time it was asked) says nothing of then.
        for (const Heard& h : all(from, [](const Heard& h) { return h.offScreen && !h.stale; }))
            found << QStringLiteral("%1: %2 %3")
                         .arg(step, h.is("object:state-changed:focused") ? "focus" : "shown", h.shown());
        return found;
    }

    // How the progress was told from index `from` on: a progress bar keeps its name, its changes
    // come at most about once a second (two, and one more for each whole second between the first
    // and the last), and its end ("100 percent…") comes once.
    QStringList progressFaults(qsizetype from) const {
        QStringList faults;
        // A description cleared as the bar goes says nothing; one read as cleared only because it
        // was asked late was a value.
        const QList<Heard> changes = all(from, [](const Heard& h) {
            return h.role == QLatin1String("progress bar") && h.changed() &&
                   !(h.is("object:property-change:accessible-description") && h.description.isEmpty() && !h.stale);
        });
        for (const Heard& h : changes)
            if (h.name != QLatin1String("Cleaning progress")) faults << "the progress bar was named " + h.shown();
        if (changes.isEmpty()) return faults << QStringLiteral("the progress was never heard");
        const double span = changes.last().seconds - changes.first().seconds;
        if (changes.size() > std::floor(span) + 2) {
            QStringList told;
            for (const Heard& h : changes) told << QStringLiteral("%1 s: %2").arg(h.seconds).arg(h.shown());
            faults << QStringLiteral("the progress changed %1 times in %2 s: %3")
                          .arg(changes.size())
                          .arg(span, 0, 'f', 1)
                          .arg(told.join(QLatin1String("; ")));
        }
        // Values asked late read as the newer value: only those read as they were count.
        qsizetype ends = 0;
        for (const Heard& h : changes)
            ends += !h.stale &&
                    (h.description.startsWith(QLatin1String("100 ")) || h.text.startsWith(QLatin1String("100 ")));
        if (ends > 1) faults << QStringLiteral("the end of the progress was told %1 times").arg(ends);
        return faults;
    }

private:
    // Reads what the listener printed; false once it has ended and nothing is left.
    bool read() {
        while (process_.canReadLine()) {
            const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
            lines_ << line;
            if (line.count(QLatin1Char('\t')) >= 8) events_ << Heard::parse(line);
        }
        return process_.state() != QProcess::NotRunning || process_.bytesAvailable() > 0;
    }
    qsizetype find(qsizetype from, const HeardTest& test) const {
        for (qsizetype i = from; i < events_.size(); ++i)
            if (test(events_[i])) return i;
        return -1;
    }
    std::optional<QString> answer(const QString& start) {
        const auto found = [&]() -> std::optional<QString> {
            for (qsizetype i = lines_.size() - 1; i >= 0; --i)
                if (lines_[i].startsWith(start)) return lines_[i];
            return std::nullopt;
        };
        (void)waitForWholeApp([&] { return !read() || found().has_value(); });
        return found();
    }

    QProcess process_;
    QStringList lines_;
    QList<Heard> events_;
    int asked_ = 0;
};

}  // namespace quillmoor::testing
