// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lets the user choose folders. `PortalFolderPicker` asks the desktop portal's file chooser
// (org.freedesktop.portal.FileChooser, OpenFile with directory and multiple), which also works
// inside a sandbox and shows the desktop's own dialog. Where no portal answers it falls back to
// the toolkit's dialog, which chooses one folder at a time.
//
// The portal hands back "file://" URIs; each is decoded to the path's exact bytes, so a folder
// whose name is not UTF-8 is stored and excluded under its real name.
//
// Thread: GUI thread.

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <string>
#include <vector>

namespace quillmoor::platform {

struct FolderRequest {
    QString title;            // the dialog's message
    QString acceptLabel;      // its confirm button
    std::string startFolder;  // empty: the dialog's own default
};

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folders in the dialog's order; nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<std::vector<std::string>>> pick(FolderRequest request) = 0;
};

class PortalFolderPicker final : public FolderPicker {
public:
    explicit PortalFolderPicker(QDBusConnection bus = QDBusConnection::sessionBus());
    QCoro::Task<std::optional<std::vector<std::string>>> pick(FolderRequest request) override;

private:
    QDBusConnection bus_;
};

// The local path a "file://" URI names, as bytes: percent escapes decoded, host empty or
// "localhost". nullopt for another scheme or host, a relative path, or a NUL byte.
std::optional<std::string> pathFromFileUri(const QString& uri);

// Waits for one portal request's Response signal.
class PortalRequest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    void onResponse(uint response, const QVariantMap& results);
signals:
    void answered(uint response, const QVariantMap& results);
};

}  // namespace quillmoor::platform
