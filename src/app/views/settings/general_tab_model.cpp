// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/general_tab_model.h"

#include <QGuiApplication>
#include <algorithm>

#include "app/app_context.h"
#include "app/components/navigation/menu_bar_mode.h"
#include "app/components/text/key_text.h"
#include "core/session/session_loader.h"
#include "core/settings/scan_settings.h"
#include "platform/gui/tray_host.h"
#include "platform/user_defaults.h"
#include "support/dispatch_queue.h"
#include "support/log.h"
#include "support/off_main.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Owned by the app context, not the tab: a check blocked on a hung mount must not hold up the
// tab's closing.
const WorkQueues::Spec exclusionCheckWork{"quillmoor.settings.exclude", DispatchQueue::Kind::serial,
                                          QualityOfService::userInitiated};

// Hex of the path's raw bytes, so paths that are not valid text still get distinct keys: "/a"
// becomes "2f61". removeFolder finds a row by computing the same key again.
QString rowKey(const std::string& path) {
    return QString::fromLatin1(QByteArray::fromStdString(path).toHex());
}

// "~/Projects/old" for a folder inside home.
QString shownPath(const std::string& path, const std::string& home) {
    return displayText(tildePath(path, home));
}

// The folder's name; "/" as itself.
QString folderName(const std::string& path) {
    const auto name = lastComponent(path);
    return displayText(name.empty() ? std::string_view(path) : name);
}

}  // namespace

// The three role names stand in the order in which setExcluded fills each row's values.
GeneralTabModel::GeneralTabModel(QObject* parent) : QObject(parent), excludedRows_({"name", "path", "accessibleName"}) {
    // Approving or removing the item in the desktop's own settings shows when the user comes back.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) readLoginStatus();
        });
}

GeneralTabModel::~GeneralTabModel() = default;

// Null without services; callers test for it and then fall back to a default or skip the write.
platform::UserDefaults* GeneralTabModel::defaults() const {
    return services_ ? services_->parts().defaults : nullptr;
}

void GeneralTabModel::setServices(SettingsServices* services) {
    if (services == services_) return;
    // The old store and tray host are reached through services_, so they are disconnected before
    // it changes. The signals follow the change, so whoever reads a property again gets the new
    // store's value.
    if (auto* store = defaults()) disconnect(store, nullptr, this, nullptr);
    if (services_ && services_->parts().trayHost) disconnect(services_->parts().trayHost, nullptr, this, nullptr);
    services_ = services;
    if (auto* store = defaults()) connect(store, &platform::UserDefaults::changed, this, &GeneralTabModel::keyChanged);
    if (services_ && services_->parts().trayHost)
        connect(services_->parts().trayHost, &platform::TrayHostSource::changed, this,
                &GeneralTabModel::menuBarChanged);
    emit servicesChanged();
    emit menuBarChanged();
    emit autoCleanChanged();
    emit idleDaysChanged();
    // The list is read once, when the tab is made; later it changes only through this tab.
    setExcluded(defaults() ? ScanSettings::excluded(*defaults()) : std::vector<std::string>());
    readLoginStatus();
}

// The setters for these three settings write to the store and emit nothing themselves; the
// property signals come from here when the store reports the key. The excluded list's key is not
// among them.
void GeneralTabModel::keyChanged(const QString& key) {
    if (key == QLatin1String(menuBarModeKey)) emit menuBarChanged();
    if (key == QLatin1String(autoCleanKey)) emit autoCleanChanged();
    if (key == QLatin1String(ScanSettings::idleDaysKey)) emit idleDaysChanged();
}

// The login state is read when services are set and when the application becomes active, and it
// signals only a real change.
void GeneralTabModel::readLoginStatus() {
    const bool on = services_ && services_->parts().login && services_->parts().login->enabled();
    if (on == atLogin_) return;
    atLogin_ = on;
    emit loginChanged();
}

void GeneralTabModel::setLogin(bool on) {
    if (!services_ || !services_->parts().login) return;
    // An earlier error is cleared first, so a change that succeeds also removes the old message.
    loginError_.clear();
    std::string error;
    if (!services_->parts().login->setEnabled(on, &error)) {
        qCWarning(logApp) << "starting at login could not be changed:" << keyText(error);
        loginError_ = QStringLiteral("Couldn't change this: ") + displayText(error);
    }
    // The toggle shows what the file now says, not what was asked for.
    atLogin_ = services_->parts().login->enabled();
    // Emitted even when the value is the same: after a failure the toggle must fall back to the
    // real state, and the error text may have changed.
    emit loginChanged();
}

// The index is the mode's position in allMenuBarModes, which setMenuBar uses too. The store keeps
// the mode's raw text instead, so a saved choice does not depend on that order.
int GeneralTabModel::menuBar() const {
    const MenuBarMode mode = defaults() ? currentMenuBarMode(*defaults()) : MenuBarMode::number;
    return int(std::find(allMenuBarModes.begin(), allMenuBarModes.end(), mode) - allMenuBarModes.begin());
}

void GeneralTabModel::setMenuBar(int index) {
    if (!defaults() || index < 0 || index >= int(allMenuBarModes.size())) return;
    defaults()->set(menuBarModeKey, rawValue(allMenuBarModes[std::size_t(index)]).toStdString());
}

bool GeneralTabModel::noTray() const {
    const auto* host = services_ ? services_->parts().trayHost : nullptr;
    // A missing tray host counts as no tray.
    return !host || !host->available();
}

bool GeneralTabModel::autoClean() const {
    return defaults() && defaults()->boolValue(autoCleanKey).value_or(false);
}

void GeneralTabModel::setAutoClean(bool on) {
    if (defaults()) defaults()->set(autoCleanKey, on);
}

int GeneralTabModel::idleIndex() const {
    const auto stored = defaults() ? defaults()->integerValue(ScanSettings::idleDaysKey) : std::nullopt;
    const std::int64_t days = stored.value_or(ScanSettings::defaultIdleDays);
    const auto& choices = ScanSettings::idleChoices;
    const auto at = std::find(choices.begin(), choices.end(), days);
    // A stored number of days that is not among the choices gives -1, no selection, and stays in
    // the store untouched; only an unset key reads as the default.
    return at == choices.end() ? -1 : int(at - choices.begin());
}

void GeneralTabModel::setIdleIndex(int index) {
    if (!defaults() || index < 0 || index >= int(ScanSettings::idleChoices.size())) return;
    defaults()->set(ScanSettings::idleDaysKey, ScanSettings::idleChoices[std::size_t(index)]);
}

// The session's home comes first when a session is loaded, and setExcluded shortens paths with the
// first entry. The list is empty only without services.
std::vector<std::string> GeneralTabModel::homes() const {
    std::vector<std::string> homes;
    if (!services_) return homes;
    if (const auto& loader = services_->parts().loader; loader && loader->session())
        homes.push_back(loader->session()->home());
    homes.push_back(services_->parts().userHome);
    return homes;
}

void GeneralTabModel::addFolders() {
    // The task starts at once and goes on by itself after its handle is dropped.
    addFoldersTask();
}

// Picks folders, checks them on a work queue, then merges the accepted ones. The model may be gone
// after either wait, so the guard is tested before any member is used. picking_ covers only the
// first wait, so a second pick can start while a check still runs.
QCoro::Task<void> GeneralTabModel::addFoldersTask() {
    if (!services_ || !services_->parts().folders || picking_) co_return;
    const QPointer<GeneralTabModel> guard(this);
    // A copy of the shared pointer keeps the picker alive while its dialog is open, even if the
    // services go away.
    std::shared_ptr<platform::FolderPicker> picker = services_->parts().folders;
    platform::FolderRequest request{
        QStringLiteral("Choose folders Quillmoor shouldn't scan."), QStringLiteral("Exclude"), {}};
    if (const auto& loader = services_->parts().loader; loader && loader->session())
        request.startFolder = loader->session()->home();
    picking_ = true;
    emit pickingChanged();
    auto choosing = picker->pick(request);
    std::optional<std::vector<std::string>> picked = co_await choosing;
    if (!guard) co_return;
    picking_ = false;
    emit pickingChanged();
    // Cancelled: nothing changes, not even a refusal still shown.
    if (!picked || !services_) co_return;
    // Everything the check needs is copied here on the GUI thread, so the work on the queue never
    // touches the model.
    std::vector<std::string> current = excluded_;
    std::vector<std::string> homeList = homes();
    settings::RealPath realPath = services_->parts().realPath;
    std::vector<std::string> chosen = std::move(*picked);
    WorkQueues* queues = queues_ ? queues_ : AppContext::queuesFor(this);
    if (!queues) co_return;
    // Resolving links can block on a slow mount: never on the GUI thread.
    const std::shared_ptr<DispatchQueue> queue = queues->get(exclusionCheckWork);
    auto checking = offMain(*queue, [current, chosen, homeList, realPath] {
        return settings::addExclusions(current, chosen, homeList, realPath);
    });
    settings::ExclusionOutcome outcome = co_await checking;
    if (!guard) co_return;
    // A refusal is shown even when other folders of the same pick were accepted; a pick without
    // one clears the old message.
    setExcludeError(outcome.refused ? QString::fromLatin1(homeRefusal) : QString());
    // Only the folders this pick added join the list as it is now: a folder removed while the
    // check ran stays removed.
    std::vector<std::string> next = excluded_;
    for (auto& path : outcome.excluded) {
        const auto listed = [&path](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), path) != list.end();
        };
        // With A and B listed and C picked, the outcome is A, B, C. If B was removed meanwhile,
        // the list is now A; A and B are skipped as already in the snapshot, and C joins to give
        // A, C. The test against next stops a double entry when another pick has added C first.
        if (!listed(current) && !listed(next)) next.push_back(std::move(path));
    }
    setExcluded(std::move(next));
    if (auto* store = defaults()) store->set(ScanSettings::excludedKey, platform::DefaultsValue(excluded_));
}

void GeneralTabModel::removeFolder(const QString& key) {
    std::vector<std::string> next;
    // A key that matches no row leaves the list as it was.
    for (const auto& path : excluded_)
        if (rowKey(path) != key) next.push_back(path);
    setExcluded(std::move(next));
    // next has been moved from by now, so the saved value is taken from excluded_.
    if (auto* store = defaults()) store->set(ScanSettings::excludedKey, platform::DefaultsValue(excluded_));
}

void GeneralTabModel::setExcluded(std::vector<std::string> excluded) {
    excluded_ = std::move(excluded);
    const std::string home = homes().empty() ? std::string() : homes().front();
    QList<KeyedListModel::Row> rows;
    for (const auto& path : excluded_) {
        const QString name = folderName(path);
        rows.push_back({rowKey(path), {name, shownPath(path, home), QStringLiteral("Stop excluding ") + name}});
    }
    excludedRows_.setRows(std::move(rows));
}

void GeneralTabModel::setExcludeError(const QString& error) {
    if (error == excludeError_) return;
    excludeError_ = error;
    emit excludeErrorChanged();
}

}  // namespace quillmoor
