// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The view models of the Storage section, one per page: the categories page
// (`StorageCategoriesModel`), the page of files of one Documents group (`KindFilesModel`) and the
// System Data page (`SystemDataModel`). Each is created by its page's QML with the session
// (`SystemDataModel { session: ... }`), reads only what the session publishes, and rebuilds at most
// once per event-loop turn however many of the session's values changed in it; its lists change
// only in the rows whose values changed. The rules behind every text are in `storage_rules.h`.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <optional>

#include "app/components/disk/disk_card_model.h"
#include "app/components/disk/disk_parts_model.h"
#include "app/components/files/reveal_notice.h"
#include "app/components/lists/keyed_list_model.h"
#include "app/components/tasks/coalesced_call.h"
#include "app/views/storage/storage_rules.h"

namespace quillmoor {

class QuillmoorSession;

// The session wiring the three pages share: follows the given session values and calls
// `rebuild()` once in the next event-loop turn after any of them changed.
class StoragePageBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* session READ sessionObject WRITE setSession NOTIFY sessionChanged)

public:
    explicit StoragePageBase(QObject* parent = nullptr);

    QObject* sessionObject() const;
    void setSession(QObject* session);

signals:
    void sessionChanged();

protected:
    QuillmoorSession* session() const { return session_; }
    void scheduleRebuild();
    virtual void rebuild() = 0;
    // The app context's operating-system name, else "Linux".
    QString systemName() const;

private:
    QPointer<QuillmoorSession> session_;
    QList<QMetaObject::Connection> sessionConnections_;
    CoalescedCall rebuildCall_{this, [this] {
                                   rebuildCall_.cancel();
                                   rebuild();
                               }};
};

class StorageCategoriesModel : public StoragePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString usedText READ usedText NOTIFY headerChanged)
    Q_PROPERTY(QString usedTail READ usedTail NOTIFY headerChanged)
    Q_PROPERTY(double usedBytes READ usedBytes NOTIFY headerChanged)
    Q_PROPERTY(quillmoor::DiskCardModel* disk READ disk CONSTANT)
    Q_PROPERTY(bool measured READ measured NOTIFY measuredChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* categories READ categories CONSTANT)
    Q_PROPERTY(quillmoor::KeyedListModel* breakdown READ breakdown CONSTANT)
    Q_PROPERTY(bool documentsOpen READ documentsOpen NOTIFY documentsOpenChanged)

public:
    explicit StorageCategoriesModel(QObject* parent = nullptr);

    QString usedText() const { return usedText_; }
    QString usedTail() const { return usedTail_; }
    double usedBytes() const { return double(used_); }
    DiskCardModel* disk() { return &disk_; }
    bool measured() const { return measured_; }
    KeyedListModel* categories() { return &categories_; }
    KeyedListModel* breakdown() { return &breakdown_; }
    bool documentsOpen() const { return documentsOpen_ && breakdown_.count() > 0; }

    // A click on a category row: Documents opens or closes its breakdown, the links ask for their
    // section or page, read-only rows do nothing.
    Q_INVOKABLE void activate(const QString& category);
    // A click on a breakdown row that opens: asks for the page of that group's files.
    Q_INVOKABLE void openGroup(const QString& group);

signals:
    void headerChanged();
    void measuredChanged();
    void documentsOpenChanged();
    // What the screen does for a link: switch the window's section (Navigation::SectionId) or
    // push a page ("systemData", or "files" with a group key).
    void sectionRequested(int section);
    void pageRequested(const QString& route, const QString& group);

protected:
    void rebuild() override;

private:
    QString usedText_;
    QString usedTail_;
    std::int64_t used_ = 0;
    bool measured_ = false;
    bool documentsOpen_ = false;
    DiskCardModel disk_;
    KeyedListModel categories_;
    KeyedListModel breakdown_;
};

class KindFilesModel : public StoragePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(QString title READ title NOTIFY groupChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY groupChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* files READ files CONSTANT)
    // Says in the page's strip when a reveal showed nothing.
    Q_PROPERTY(quillmoor::RevealNotice* revealNotice READ revealNotice CONSTANT)

public:
    explicit KindFilesModel(QObject* parent = nullptr);

    QString group() const { return group_; }
    void setGroup(const QString& group);
    QString title() const;
    QString symbol() const;
    KeyedListModel* files() { return &files_; }
    RevealNotice* revealNotice() { return &revealNotice_; }

    // Shows the row's file in the file manager (the row's key is its path as text).
    Q_INVOKABLE void reveal(const QString& key);

signals:
    void groupChanged();

protected:
    void rebuild() override;

private:
    QString group_;
    std::vector<std::string> paths_;  // exact bytes of each row's path, in row order
    KeyedListModel files_;
    RevealNotice revealNotice_;
};

class SystemDataModel : public StoragePageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool measured READ measured NOTIFY contentChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY contentChanged)
    Q_PROPERTY(QString explainedText READ explainedText NOTIFY contentChanged)
    Q_PROPERTY(QString snapshotSentence READ snapshotSentence NOTIFY contentChanged)
    Q_PROPERTY(quillmoor::DiskPartsModel* parts READ parts CONSTANT)
    Q_PROPERTY(quillmoor::KeyedListModel* pieces READ pieces CONSTANT)

public:
    explicit SystemDataModel(QObject* parent = nullptr);

    bool measured() const { return measured_; }
    QString totalText() const { return totalText_; }
    QString explainedText() const { return explainedText_; }
    QString snapshotSentence() const { return snapshotSentence_; }
    DiskPartsModel* parts() { return &parts_; }
    KeyedListModel* pieces() { return &pieces_; }

    // A row's link: asks for its section.
    Q_INVOKABLE void follow(const QString& piece);

signals:
    void contentChanged();
    void sectionRequested(int section);

protected:
    void rebuild() override;

private:
    bool measured_ = false;
    QString totalText_;
    QString explainedText_;
    QString snapshotSentence_;
    std::vector<PieceAction> actions_;
    DiskPartsModel parts_;
    KeyedListModel pieces_;
};

}  // namespace quillmoor
