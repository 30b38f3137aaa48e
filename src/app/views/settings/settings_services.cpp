// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/settings_services.h"

namespace quillmoor {

// Moves the given parts into the object; the raw pointers among them stay unowned.
SettingsServices::SettingsServices(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {}

SettingsServices::~SettingsServices() = default;

}  // namespace quillmoor
