// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The General tab: starting at login (the autostart file), the menu-bar mode, the weekly
// automatic clean, the idle age of code projects and the excluded folders. Each control writes
// its setting at once; nothing here starts a scan.
//
// The menu-bar mode is stored as chosen also where no tray host runs; the tab then says that the
// app quits with its window. Excluded folders are picked through the folder picker and checked
// against the home folder off the GUI thread (exclusion_rules.h); the whole list is written after
// each change.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/components/lists/keyed_list_model.h"
#include "app/views/settings/settings_services.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace quillmoor {

class WorkQueues;

class GeneralTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::SettingsServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool atLogin READ atLogin NOTIFY loginChanged)
    Q_PROPERTY(QString loginError READ loginError NOTIFY loginChanged)
    Q_PROPERTY(int menuBar READ menuBar WRITE setMenuBar NOTIFY menuBarChanged)
    Q_PROPERTY(bool noTray READ noTray NOTIFY menuBarChanged)
    Q_PROPERTY(bool autoClean READ autoClean WRITE setAutoClean NOTIFY autoCleanChanged)
    // The index in ScanSettings::idleChoices; -1 when the stored value is none of them.
    Q_PROPERTY(int idleIndex READ idleIndex WRITE setIdleIndex NOTIFY idleDaysChanged)
    Q_PROPERTY(quillmoor::KeyedListModel* excluded READ excludedModel CONSTANT)
    Q_PROPERTY(QString excludeError READ excludeError NOTIFY excludeErrorChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
    static constexpr const char* autoCleanKey = "quillmoor.autoClean.enabled";
    static constexpr const char* homeRefusal = "Quillmoor can't exclude your home folder or a folder that contains it.";

    explicit GeneralTabModel(QObject* parent = nullptr);
    ~GeneralTabModel() override;

    SettingsServices* services() const { return services_; }
    void setServices(SettingsServices* services);
    // Where picked folders are checked: the queues of the engine's app context unless set (tests).
    void setQueues(WorkQueues* queues) { queues_ = queues; }

    bool atLogin() const { return atLogin_; }
    QString loginError() const { return loginError_; }
    Q_INVOKABLE void setLogin(bool on);
    // Reads the autostart file again (the desktop's own settings may have changed it).
    Q_INVOKABLE void readLoginStatus();

    int menuBar() const;
    void setMenuBar(int index);
    bool noTray() const;
    bool autoClean() const;
    void setAutoClean(bool on);
    int idleIndex() const;
    void setIdleIndex(int index);

    KeyedListModel* excludedModel() { return &excludedRows_; }
    const std::vector<std::string>& excluded() const { return excluded_; }
    QString excludeError() const { return excludeError_; }
    bool picking() const { return picking_; }
    // Opens the picker and adds what may be excluded; resolves when the list is written.
    Q_INVOKABLE void addFolders();
    QCoro::Task<void> addFoldersTask();
    Q_INVOKABLE void removeFolder(const QString& key);

signals:
    void servicesChanged();
    void loginChanged();
    void menuBarChanged();
    void autoCleanChanged();
    void idleDaysChanged();
    void excludeErrorChanged();
    void pickingChanged();

private:
    platform::UserDefaults* defaults() const;
    void keyChanged(const QString& key);
    void setExcluded(std::vector<std::string> excluded);
    void setExcludeError(const QString& error);
    std::vector<std::string> homes() const;

    QPointer<SettingsServices> services_;
    WorkQueues* queues_ = nullptr;
    bool atLogin_ = false;
    QString loginError_;
    std::vector<std::string> excluded_;
    KeyedListModel excludedRows_;
    QString excludeError_;
    bool picking_ = false;
};

}  // namespace quillmoor
