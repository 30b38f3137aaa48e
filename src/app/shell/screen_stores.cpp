// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/screen_stores.h"

#include <QQmlEngine>

#include "app/app_context.h"
#include "app/mascot/mascot_moments.h"
#include "app/mascot/mascot_sprites.h"
#include "app/views/apps/app_icon_provider.h"
#include "app/views/apps/running_apps.h"
#include "app/views/duplicates/duplicates_model.h"
#include "app/views/explore/walked_trees.h"
#include "core/storage/last_opened.h"

namespace quillmoor {

// Fills the context's shelf with the stores that screens share, then registers a hook that gives
// an engine its two image providers. Stores are made here, before any engine is installed, while
// the providers are made inside the hook, because an engine takes ownership of the providers added
// to it and so needs its own.
void stockScreenStores(AppContext& context) {
    StoreShelf& shelf = context.stores();
    // The shelf owns the sprites; this plain pointer is kept for the hook.
    auto* sprites = shelf.put(std::make_unique<MascotSprites>());
    shelf.put(std::make_unique<MascotMoments>());
    shelf.put(std::make_unique<WalkedTrees>());
    shelf.put(std::make_unique<LastOpened>());
    shelf.put(std::make_unique<DuplicatesModel>());
    shelf.put(std::make_unique<RunningApps>());
    // Shared, so the shelf and the icon provider work on one cache.
    auto icons = std::make_shared<AppIconCache>();
    shelf.put(icons);
    // The engine owns the providers; the context, which outlives the engine, owns the cells.
    shelf.onInstall([sprites, icons, &queues = context.queues()](QQmlEngine& engine) {
        engine.addImageProvider(QStringLiteral("mascot"), new MascotImageProvider(sprites));
        engine.addImageProvider(QStringLiteral("appicon"), new AppIconProvider(icons, queues));
    });
}

}  // namespace quillmoor
