// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The overview's view model: the moment (which main card shows), the disk card's figures, the
// scanning, hero and all-tidy cards' texts, the three insight tiles and the footer. It keeps no
// engine data and changes nothing in the session: every figure is read from it, and the cards'
// buttons only switch sections (the screen does that through the shell).
//
// Each card has its own notify, emitted only when one of its texts changed. Session signals mark
// what they touch and the figures are worked out once per turn of the event loop, so a scan batch
// that changes findings, selection and headline at once costs one pass; a card that is not shown
// (the hero while tidy) is worked out when it next shows.
//
// QML: `OverviewModel { session: ...; access: shell.access }`, created and destroyed with the
// screen; it reads the startup volume's name each time it is created (off the GUI thread).
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "app/components/disk/disk_card_model.h"
#include "app/components/lists/keyed_list_model.h"
#include "app/components/tasks/coalesced_call.h"
#include "insight_tile_model.h"
#include "overview_rules.h"

#ifndef Q_MOC_RUN
#include "core/session/quillmoor_session.h"
#endif

namespace quillmoor {

class OverviewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)
    // Full Disk Access, a Navigation.AccessState.
    Q_PROPERTY(int access READ access WRITE setAccess NOTIFY accessChanged)
    Q_PROPERTY(int moment READ moment NOTIFY momentChanged)
    Q_PROPERTY(quillmoor::DiskCardModel* disk READ disk CONSTANT)
    Q_PROPERTY(QString volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QString scanningCaption READ scanningCaption NOTIFY scanningChanged)
    Q_PROPERTY(QString scanningHeadline READ scanningHeadline NOTIFY scanningChanged)
    Q_PROPERTY(QString filesCheckedText READ filesCheckedText NOTIFY scanningChanged)
    Q_PROPERTY(QString soFarText READ soFarText NOTIFY scanningChanged)
    Q_PROPERTY(QString heroHeadline READ heroHeadline NOTIFY heroChanged)
    Q_PROPERTY(QString heroSubline READ heroSubline NOTIFY heroChanged)
    Q_PROPERTY(QString seeAllText READ seeAllText NOTIFY heroChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* topFindings READ topFindings CONSTANT)
    Q_PROPERTY(QString freedText READ freedText NOTIFY tidyChanged)
    Q_PROPERTY(int bounces READ bounces NOTIFY tidyChanged)
    Q_PROPERTY(double freeFraction READ freeFraction NOTIFY tidyChanged)
    Q_PROPERTY(QString freeNowText READ freeNowText NOTIFY tidyChanged)
    Q_PROPERTY(QString wasText READ wasText NOTIFY tidyChanged)
    Q_PROPERTY(QString reviewText READ reviewText NOTIFY tidyChanged)
    Q_PROPERTY(QString reviewNames READ reviewNames NOTIFY tidyChanged)
    Q_PROPERTY(quillmoor::InsightTileModel* grewTile READ grewTile CONSTANT)
    Q_PROPERTY(quillmoor::InsightTileModel* filesTile READ filesTile CONSTANT)
    Q_PROPERTY(quillmoor::InsightTileModel* appsTile READ appsTile CONSTANT)
    Q_PROPERTY(QString footerText READ footerText NOTIFY footerChanged)
    Q_PROPERTY(bool footerAccessOn READ footerAccessOn NOTIFY footerChanged)

public:
    enum MomentId { Scanning, Ready, Tidy };
    Q_ENUM(MomentId)

    // What the tidy, hero and scanning cards show; compared to tell views only of real changes.
    struct ScanningTexts {
        QString caption, headline, files, soFar;
        bool operator==(const ScanningTexts&) const = default;
    };
    struct HeroTexts {
        QString headline, subline, seeAll;
        bool operator==(const HeroTexts&) const = default;
    };
    struct TidyTexts {
        QString freed, freeNow, was, review, names;
        double fraction = 0;
        bool operator==(const TidyTexts&) const = default;
    };
    struct FooterTexts {
        QString text;
        bool accessOn = true;
        bool operator==(const FooterTexts&) const = default;
    };

    explicit OverviewModel(QObject* parent = nullptr);

    QObject* sessionObject() const { return session_; }
    void setSession(QObject* session);
    int access() const { return access_; }
    void setAccess(int access);

    int moment() const { return int(moment_); }
    DiskCardModel* disk() { return &disk_; }
    QString volume() const { return volume_; }
    QString scanningCaption() const { return scanning_.caption; }
    QString scanningHeadline() const { return scanning_.headline; }
    QString filesCheckedText() const { return scanning_.files; }
    QString soFarText() const { return scanning_.soFar; }
    QString heroHeadline() const { return hero_.headline; }
    QString heroSubline() const { return hero_.subline; }
    QString seeAllText() const { return hero_.seeAll; }
    KeyedListModel* topFindings() { return &topFindings_; }
    QString freedText() const { return tidy_.freed; }
    // Counts changes of today's freed bytes seen while shown: the tidy badge bounces on each.
    int bounces() const { return bounces_; }
    double freeFraction() const { return tidy_.fraction; }
    QString freeNowText() const { return tidy_.freeNow; }
    QString wasText() const { return tidy_.was; }
    // "Next: X to review": the bytes Cleanup's Review filter lists ("" when none), never a safe
    // finding left unticked.
    QString reviewText() const { return tidy_.review; }
    QString reviewNames() const { return tidy_.names; }
    InsightTileModel* grewTile() { return &grewTile_; }
    InsightTileModel* filesTile() { return &filesTile_; }
    InsightTileModel* appsTile() { return &appsTile_; }
    QString footerText() const { return footer_.text; }
    bool footerAccessOn() const { return footer_.accessOn; }

    // Works out what is pending now instead of at the next turn of the event loop.
    Q_INVOKABLE void flush();
    // Full passes made so far (several session signals in one turn make one).
    int passes() const { return passes_; }

    // The clock of the apps tile's 90 days and the volume-name reader (tests set their own).
    void setClock(std::function<Date()> now) { now_ = std::move(now); }
    void setVolumeReader(std::function<std::optional<std::string>()> read) { readVolume_ = std::move(read); }

signals:
    void sessionChanged();
    void accessChanged();
    void momentChanged();
    void volumeChanged();
    void scanningChanged();
    void heroChanged();
    void tidyChanged();
    void footerChanged();

private:
    enum Part : unsigned {
        momentPart = 1u << 0,
        diskPart = 1u << 1,
        scanningPart = 1u << 2,
        heroPart = 1u << 3,
        tidyPart = 1u << 4,
        grewPart = 1u << 5,
        filesPart = 1u << 6,
        appsPart = 1u << 7,
        footerPart = 1u << 8,
        allParts = (1u << 9) - 1,
    };
    void mark(unsigned parts);
    void refresh();
    void lookUpVolume();
    overview::Access accessState() const;

    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    int access_ = 0;
    overview::Moment moment_ = overview::Moment::scanning;
    DiskCardModel disk_;
    QString volume_;
    ScanningTexts scanning_;
    HeroTexts hero_;
    KeyedListModel topFindings_;
    TidyTexts tidy_;
    std::optional<std::int64_t> shownFreed_;
    int bounces_ = 0;
    InsightTileModel grewTile_, filesTile_, appsTile_;
    FooterTexts footer_;

    unsigned dirty_ = 0;
    CoalescedCall refreshCall_{this, [this] { refresh(); }};
    int passes_ = 0;
    std::function<Date()> now_ = [] { return Date::now(); };
    std::function<std::optional<std::string>()> readVolume_;
};

}  // namespace quillmoor
