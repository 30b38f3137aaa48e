// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/app_bundle.h"

#include "support/path_text.h"

namespace quillmoor {

Json toJson(const AppBundle& bundle) {
    Json out = Json::object();
    out["path"] = pathToJson(bundle.path);
    if (bundle.bundleID) out["bundleID"] = pathToJson(*bundle.bundleID);
    out["name"] = pathToJson(bundle.name);
    out["bytes"] = bundle.bytes;
    return out;
}

AppBundle appBundleFromJson(const Json& value) {
    AppBundle bundle;
    bundle.path = pathAt(value, "path");
    if (const Json* id = json::optional(value, "bundleID")) bundle.bundleID = pathFromJson(*id, "bundleID");
    bundle.name = pathAt(value, "name");
    bundle.bytes = json::int64At(value, "bytes");
    return bundle;
}

}  // namespace quillmoor
