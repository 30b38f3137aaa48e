// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/apps/uninstall_sheet_model.h"

#include <QStringList>

#include "app/components/text/formatters.h"
#include "app/components/text/key_text.h"
#include "app/views/apps/apps_rules.h"
#include "support/path_text.h"

namespace quillmoor {

UninstallSheetModel::UninstallSheetModel(QObject* parent)
    : QObject(parent),
      rows_({"name", "notes", "path", "fullPath", "size", "measured", "selected", "tickable", "held"}) {}

void UninstallSheetModel::setPlan(std::optional<UninstallPlan> plan, std::string home, Date now, QString listed) {
    plan_ = std::move(plan);
    listed_ = std::move(listed);
    home_ = std::move(home);
    now_ = now;
    refresh();
}

QString UninstallSheetModel::title() const {
    if (!plan_) return {};
    const QString name = listed_.isEmpty() ? displayText(plan_->app.bundle.name) : listed_;
    if (plan_->gone) return QStringLiteral("Move what %1 left to the Trash?").arg(name);
    if (!plan_->refusal && UninstallPlan::isShortcut(plan_->app))
        return QStringLiteral("Remove the %1 shortcut?").arg(name);
    if (!plan_->refusal) return QStringLiteral("Uninstall %1?").arg(name);
    // An app removed elsewhere: only its data is ours to move, and without data the sheet only
    // says who removes it.
    return plan_->items.empty() ? QStringLiteral("How to remove %1").arg(name)
                                : QStringLiteral("Move %1's data to the Trash?").arg(name);
}

QString UninstallSheetModel::refusal() const {
    if (!plan_) return {};
    if (plan_->gone)
        return QStringLiteral("%1 is no longer installed \u2014 it was moved to the Trash or deleted.")
            .arg(displayText(plan_->app.bundle.name));
    const std::string folder = plan_->app.bundle.desktop ? plan_->app.bundle.desktop->installFolder : std::string();
    if (plan_->refusal) return withPath(displayText(*plan_->refusal), folder);
    if (!plan_->notice) return {};
    // The notice asks for the folder's tick; once it is ticked, it says what that tick moves.
    const bool ticked = std::any_of(plan_->items.begin(), plan_->items.end(),
                                    [](const UninstallItem& item) { return item.isBundle && item.selected; });
    if (ticked)
        return withPath(QStringLiteral("%1 is part of %2, which holds more than its program \u2014 all of it will "
                                       "move to the Trash.")
                            .arg(displayText(plan_->app.bundle.name), displayText(folder)),
                        folder);
    return withPath(displayText(*plan_->notice), folder);
}

QString UninstallSheetModel::withPath(QString sentence, const std::string& path) const {
    if (path.empty()) return sentence;
    QString shown = displayText(tildePath(path, home_));
    // A word joiner after each "/": the line breaker may otherwise end a line right after one.
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
    return sentence.replace(displayText(path), shown);
}

QString UninstallSheetModel::removeCommand() const {
    return plan_ && plan_->removeCommand ? displayText(*plan_->removeCommand) : QString();
}

QString UninstallSheetModel::appPath() const {
    return plan_ ? AppsRules::iconPath(plan_->app) : QString();
}

QString UninstallSheetModel::subtitle() const {
    return plan_ ? AppsRules::uninstallSubtitle(plan_->app, chosen(), now_, choosable()) : QString();
}

bool UninstallSheetModel::choosable() const {
    return plan_ && std::any_of(plan_->items.begin(), plan_->items.end(),
                                [](const UninstallItem& item) { return item.measured; });
}

QString UninstallSheetModel::description() const {
    QStringList parts{subtitle(), choosable() ? moveText() + u'.' : QString(), refusal()};
    parts.removeAll(QString());
    return parts.join(u' ');
}

QString UninstallSheetModel::moveText() const {
    return moveText(plan_ ? plan_->selectedBytes() : 0);
}

QString UninstallSheetModel::widestMoveText() {
    return moveText(widestBytes);
}

QString UninstallSheetModel::moveText(std::int64_t bytes) {
    return QStringLiteral("Move %1 to Trash").arg(formatBytes(bytes));
}

int UninstallSheetModel::chosen() const {
    if (!plan_) return 0;
    return int(std::count_if(plan_->items.begin(), plan_->items.end(),
                             [](const UninstallItem& item) { return item.selected && item.tickable(); }));
}

void UninstallSheetModel::keepForCopies() {
    if (!plan_) return;
    plan_->keepForCopies();
    refresh();
}

void UninstallSheetModel::holdBack(const std::map<std::string, std::string>& held) {
    if (!plan_) return;
    plan_->holdBack(held);
    refresh();
}

void UninstallSheetModel::toggle(const QString& key) {
    if (!plan_) return;
    for (const auto& item : plan_->items) {
        if (keyText(item.path) != key) continue;
        if (plan_->tick(item.path, !item.selected)) refresh();
        return;
    }
}

void UninstallSheetModel::refresh() {
    QList<KeyedListModel::Row> rows;
    if (plan_) {
        for (const auto& item : plan_->items) {
            // "Caches · Needs Full Disk Access": the first part names the row, the rest are notes.
            QStringList parts = displayText(item.label).split(QStringLiteral(" \u00B7 "));
            const QString name = parts.takeFirst();
            // Unreadable here means unreadable, not a missing privacy grant.
            for (auto& note : parts)
                if (note == QLatin1String("Needs Full Disk Access")) note = QStringLiteral("Not readable");
            // A row the uninstall's gate would refuse says why, in the gate's words.
            // Every row its size, a shortcut's own entry too: the rows add up to the Move button.
            const QString size = item.measured ? formatBytes(item.bytes) : QStringLiteral("\u2014");
            rows.push_back({keyText(item.path),
                            {name, parts.join(QStringLiteral(" \u00B7 ")), displayText(tildePath(item.path, home_)),
                             displayText(item.path), size, item.measured, item.selected && item.tickable(),
                             item.tickable(), item.held ? displayText(*item.held) : QString()}});
        }
    }
    rows_.setRows(std::move(rows));
    emit planChanged();
}

}  // namespace quillmoor
