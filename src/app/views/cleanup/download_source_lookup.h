// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An item row's download source: the service a file under a Downloads or Desktop folder came from
// ("Gmail", "github.com", ...), read from its where-from attributes off the GUI thread. The
// folders are the desktop's own ("user-dirs.dirs": "~/Téléchargements", "~/Schreibtisch"), known
// by their full paths and read once, off the GUI thread; and any folder named "Downloads" or
// "Desktop", at any depth.
//
// Each change of the item (its path or whether it is a folder) starts a run. Folders, and paths
// in none of those folders, have no source at once and read nothing (before the names are read,
// the run finds that out);
// otherwise `source` keeps what it held until the run answers. Only the latest run writes: an
// answer for a path the row no longer shows is dropped, and a read still queued for one is
// skipped. Rows come and go while a list scrolls: a row destroyed mid-lookup drops its answer,
// and the read itself holds nothing of the row.
//
// QML: `DownloadSourceLookup { itemKey: ...; isDirectory: ... }` inside the row, `source` read.
// Thread: GUI thread; the reads run on a shared utility queue.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_dirs.h"

namespace quillmoor {

class WorkQueues;

class DownloadSourceLookup : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The item's row key (`CleanupModel::itemKey`), which carries its exact path.
    Q_PROPERTY(QString itemKey READ itemKey WRITE setItemKey NOTIFY itemKeyChanged)
    Q_PROPERTY(bool isDirectory READ isDirectory WRITE setIsDirectory NOTIFY isDirectoryChanged)
    // The service's name, or "" when there is none (yet).
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)

public:
    // Reads the source of the file at a path; runs off the GUI thread, so it must hold nothing of
    // the lookup.
    using Reader = std::function<std::optional<std::string>(const std::string& path)>;

    explicit DownloadSourceLookup(QObject* parent = nullptr);
    ~DownloadSourceLookup() override;

    QString itemKey() const { return itemKey_; }
    void setItemKey(const QString& key);
    bool isDirectory() const { return isDirectory_; }
    void setIsDirectory(bool isDirectory);
    QString source() const { return source_; }
    // The exact path of the item ("" when the key names none).
    const std::string& path() const { return path_; }

    // Whether a lookup is worth starting for the item at all.
    static bool mayHaveSource(const std::string& path, bool isDirectory);
    // The desktop's own Desktop and Downloads folders among `folders` (as platform::userFolders
    // gives them), by full path. One set to `home` (the usual way to have none) or to a folder
    // holding it is no such folder.
    static std::vector<std::string> sourceFolders(const std::vector<platform::UserFolder>& folders,
                                                  const std::string& home);
    // Whether the file at `path` lies in a Downloads or Desktop folder: below one of `folders`
    // (from sourceFolders), or in a folder named "Downloads" or "Desktop".
    static bool isInSourceFolder(const std::string& path, const std::vector<std::string>& folders);
    // Replaces the attribute reader (tests); applies to runs started afterwards.
    void setReader(Reader reader) { reader_ = std::move(reader); }
    // Where the source is read: the queues of the engine's app context unless set (tests).
    void setQueues(WorkQueues* queues) { queues_ = queues; }
    // How many runs went off the GUI thread so far.
    int runsStarted() const { return runsStarted_; }

    void classBegin() override { complete_ = false; }
    void componentComplete() override;

signals:
    void itemKeyChanged();
    void isDirectoryChanged();
    void sourceChanged();

private:
    void start();
    void setSource(const QString& source);

    QString itemKey_;
    std::string path_;
    bool isDirectory_ = false;
    QString source_;
    Reader reader_;
    WorkQueues* queues_ = nullptr;
    bool complete_ = true;
    int runsStarted_ = 0;
    // The run that may write; shared with the queued reads, which skip themselves once superseded.
    std::shared_ptr<std::atomic<std::uint64_t>> latest_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace quillmoor
