// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's view model: the selected section and its rules, the sidebar badges, the
// last-scan label and the clean toast. It reads the session (none until one is loaded) and never
// holds engine state of its own.
//
// Section rules: leaving Cleanup ends a finished clean's `done` phase, so the result lives on in
// the toast alone; showing Overview or Storage refreshes the disk figures; a destination left in
// the alert router (by a notification or the tray) selects its section and is cleared.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>

#include "app/components/navigation/navigation.h"
#include "app/shell/shell_rules.h"

namespace quillmoor {

class ShellModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString failure READ failure WRITE setFailure NOTIFY sessionChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY sectionChanged)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(QString cleanupBadge READ cleanupBadge NOTIFY changed)
    Q_PROPERTY(QString storageBadge READ storageBadge NOTIFY changed)
    Q_PROPERTY(QString appsBadge READ appsBadge NOTIFY changed)
    Q_PROPERTY(QString lastScanText READ lastScanText NOTIFY lastScanTextChanged)
    Q_PROPERTY(bool canScanAgain READ canScanAgain NOTIFY changed)
    Q_PROPERTY(QObject* router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(int access READ access WRITE setAccess NOTIFY accessChanged)
    Q_PROPERTY(bool forceAccessBanner READ forceAccessBanner WRITE setForceAccessBanner NOTIFY accessChanged)
    Q_PROPERTY(bool accessCardDismissed READ accessCardDismissed WRITE setAccessCardDismissed NOTIFY accessChanged)
    Q_PROPERTY(bool accessCard READ accessCard NOTIFY accessChanged)
    Q_PROPERTY(bool accessReminder READ accessReminder NOTIFY accessChanged)
    Q_PROPERTY(bool accessBanner READ accessBanner NOTIFY accessChanged)
    Q_PROPERTY(QString leftoverFocus READ leftoverFocusID NOTIFY leftoverFocusChanged)
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    Q_PROPERTY(bool toastUndone READ toastUndone NOTIFY toastChanged)
    Q_PROPERTY(bool toastCanUndo READ toastCanUndo NOTIFY toastChanged)
    Q_PROPERTY(QString toastKey READ toastKey NOTIFY toastChanged)
    Q_PROPERTY(bool toastHovering MEMBER toastHovering_ NOTIFY toastHoveringChanged)
    Q_PROPERTY(bool windowActive MEMBER windowActive_ NOTIFY windowActiveChanged)
    Q_PROPERTY(quillmoor::Navigation* navigation READ navigation CONSTANT)

public:
    // The section and access numbers are the screens' own (Navigation's).
    using SectionId = Navigation::SectionId;
    using AccessState = Navigation::AccessState;
    using enum Navigation::SectionId;
    using enum Navigation::AccessState;

    // The toast goes once it has been visible, unhovered and in an active window this long.
    static constexpr int toastTickMs = 250;
    static constexpr int toastTicks = 24;

    explicit ShellModel(QObject* parent = nullptr);

    QObject* session() const;
    void setSession(QObject* session);
    QString failure() const { return failure_; }
    void setFailure(const QString& failure);
    bool hasSession() const { return session_ != nullptr; }

    int section() const { return static_cast<int>(section_); }
    void setSection(int section);
    QString sectionTitle() const { return shell::sectionTitle(section_); }
    QVariantList sections() const;

    QString cleanupBadge() const;
    QString storageBadge() const;
    QString appsBadge() const;
    QString lastScanText() const;
    bool canScanAgain() const;
    // The router whose destinations the shell follows; one already pending is followed at once.
    QObject* router() const;
    void setRouter(QObject* router);
    // Full Disk Access (an AccessState) and the flags of its hints.
    int access() const { return static_cast<int>(access_.access); }
    void setAccess(int access);
    bool forceAccessBanner() const { return access_.forced; }
    // Setting true, even again, brings a dismissed card back.
    void setForceAccessBanner(bool forced);
    bool accessCardDismissed() const { return access_.cardDismissed; }
    void setAccessCardDismissed(bool dismissed);
    bool accessCard() const { return access_.showsCard(); }
    bool accessReminder() const { return access_.showsReminder(); }
    bool accessBanner() const { return access_.showsBanner(); }
    // The app whose leftovers the Apps screen should show, set by following an alert.
    const std::optional<shell::LeftoverFocus>& leftoverFocus() const { return navigation_.leftoverFocus(); }
    QString leftoverFocusID() const { return leftoverFocus() ? leftoverFocus()->id : QString(); }
    // What the screens are handed instead of this model: they ask and hear through it.
    Navigation* navigation() { return &navigation_; }

    bool toastShown() const;
    QString toastText() const;
    bool toastUndone() const { return toast_ && toast_->undone; }
    bool toastCanUndo() const;
    QString toastKey() const;
    const std::optional<shell::ToastModel>& toast() const { return toast_; }
    // Visible time the toast has counted, in ticks.
    int toastCounted() const { return toastCounted_; }

    // The clock the last-scan label reads (tests set their own).
    void setClock(std::function<Date()> now);

    Q_INVOKABLE void scanAgain();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void dismissToast();
    // The access reminder's click: the overview brings its access card back.
    Q_INVOKABLE void openAccessReminder();
    // One 0.25 s tick of the toast's timer; counted only while the window is active and unhovered.
    Q_INVOKABLE void tickToast();
    // The minute boundary of the last-scan label: redraws and arms the next boundary.
    void tickMinute();
    int msToNextMinute() const { return minuteTimer_.remainingTime(); }

signals:
    void sessionChanged();
    void sectionChanged();
    void changed();
    void lastScanTextChanged();
    void routerChanged();
    void accessChanged();
    void accessCardRequested();
    void toastChanged();
    void toastHoveringChanged();
    void windowActiveChanged();
    void leftoverFocusChanged();

private:
    shell::PhaseKind phaseKind() const;
    void onPhaseChanged(const QuillmoorSession::Phase& previous);
    void dismissDoneOffCleanup();
    void refreshDisk();
    void setToast(std::optional<shell::ToastModel> toast);
    void armMinute();
    void followAlert();
    void setAccessFlags(shell::AccessFlags flags);

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    QString failure_;
    shell::Section section_ = shell::Section::overview;
    QPointer<AlertRouter> router_;
    shell::AccessFlags access_;
    Navigation navigation_;
    std::optional<shell::ToastModel> toast_;
    bool toastHovering_ = false;
    bool windowActive_ = true;
    int toastCounted_ = 0;
    QTimer toastTimer_;
    QTimer minuteTimer_;
    std::function<Date()> now_ = [] { return Date::now(); };
};

}  // namespace quillmoor
