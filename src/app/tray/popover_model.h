// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray popover's view model (`PopoverModel`): the disk card, the get-back card, what grew
// this week, the last scan and the footer's buttons, from the session (absent until loaded), the
// free-space poller and the low-space threshold. The buttons that leave the popover ask it to be
// dismissed first (`dismissRequested`), then ask the shell to act; "Scan now" keeps it open.
//
// Until the shell's session loader owns these, the app hands in the session, the load failure
// and the threshold; the popover re-reads them whenever they change.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "app/components/disk/disk_card_model.h"
#include "app/mascot/mascot_view_model.h"
#include "app/tray/free_space.h"
#include "app/tray/popover_rules.h"
#include "core/session/quillmoor_session.h"

namespace quillmoor {

class PopoverModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The popover's model comes from the app")
    Q_PROPERTY(bool hasDisk READ hasDisk NOTIFY changed)
    Q_PROPERTY(quillmoor::DiskCardModel* disk READ disk CONSTANT)
    Q_PROPERTY(QString volume READ volume NOTIFY changed)
    Q_PROPERTY(double freePercent READ freePercent NOTIFY changed)
    Q_PROPERTY(double thresholdPercent READ thresholdPercent NOTIFY changed)
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(bool showGetBack READ showGetBack NOTIFY changed)
    Q_PROPERTY(QString getBackText READ getBackText NOTIFY changed)
    Q_PROPERTY(bool showGrowth READ showGrowth NOTIFY changed)
    Q_PROPERTY(QString growthText READ growthText NOTIFY changed)
    Q_PROPERTY(QString lastScanText READ lastScanText NOTIFY changed)
    Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY changed)
    // The raccoon beside the disk (a MascotModel mood): the phase and the free share against the
    // low-space threshold, nothing else.
    Q_PROPERTY(int mascotMood READ mascotMood NOTIFY changed)

public:
    explicit PopoverModel(FreeSpace& freeSpace, QObject* parent = nullptr);

    void setSession(QuillmoorSession* session);
    void setLoadFailed(bool failed);
    void setThresholdPercent(std::int64_t percent);
    void setClock(std::function<QDateTime()> now);

    bool hasDisk() const { return disk_.has_value(); }
    DiskCardModel* disk() { return &card_; }
    QString volume() const { return freeSpace_.volume(); }
    double freePercent() const;
    double thresholdPercent() const { return double(threshold_); }
    QString phaseName() const;
    bool showGetBack() const;
    QString getBackText() const;
    bool showGrowth() const { return growth_.has_value(); }
    QString growthText() const { return growth_.value_or(QString()); }
    QString lastScanText() const;
    bool scanEnabled() const;
    MascotViewModel::Mood mascotMood() const;

    // The window came on screen: fresh figures.
    Q_INVOKABLE void opened();
    Q_INVOKABLE void review();
    Q_INVOKABLE void openMain();
    Q_INVOKABLE void scanNow();
    Q_INVOKABLE void openSettings();

signals:
    void changed();
    void dismissRequested();
    // Show the main window at the Cleanup section.
    void reviewRequested();
    void openMainRequested();
    void settingsRequested();
    // No session yet: load it, with a rescan.
    void loadRequested();

private:
    void update();
    std::optional<PhaseKind> phase() const;

    FreeSpace& freeSpace_;
    QPointer<QuillmoorSession> session_;
    bool loadFailed_ = false;
    std::int64_t threshold_ = 10;
    std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
    std::optional<DiskInfo> disk_;
    std::optional<QString> growth_;
    DiskCardModel card_;
    QTimer minute_;  // the last-scan text moves on with the clock
};

}  // namespace quillmoor
