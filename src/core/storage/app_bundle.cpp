// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/app_bundle.h"

#include "support/path_text.h"

namespace quillmoor {

// Writes an app bundle as JSON and reads it back, and the two functions have to stay in step field
// by field. Optional fields are left out at their default and the reader leaves that default in
// place when they are missing, so a bundle survives the round trip. Required fields are written
// even when empty, because the reader insists on them. Text goes through the path helpers in both
// directions, names and versions included.
Json toJson(const AppBundle& bundle) {
    Json out = Json::object();
    out["path"] = pathToJson(bundle.path);
    if (bundle.bundleID) out["bundleID"] = pathToJson(*bundle.bundleID);
    out["name"] = pathToJson(bundle.name);
    out["bytes"] = bundle.bytes;
    if (const auto& d = bundle.desktop) {
        Json facts = Json::object();
        facts["source"] = enumToJson(d->source);
        facts["entry"] = pathToJson(d->entry);
        if (d->executable) facts["executable"] = pathToJson(*d->executable);
        if (d->version) facts["version"] = pathToJson(*d->version);
        facts["icon"] = pathToJson(d->icon);
        facts["owner"] = pathToJson(d->owner);
        // Written even when there are no names, since the reader requires the array.
        Json names = Json::array();
        for (const auto& name : d->names) names.push_back(pathToJson(name));
        facts["names"] = std::move(names);
        facts["system"] = d->system;
        // An empty list is left out altogether, and the reader then keeps its own empty list.
        if (!d->icons.empty()) {
            Json icons = Json::array();
            for (const auto& icon : d->icons) {
                Json file = Json::object();
                file["path"] = pathToJson(icon.path);
                file["bytes"] = icon.bytes;
                icons.push_back(std::move(file));
            }
            facts["icons"] = std::move(icons);
        }
        if (!d->installFolder.empty()) facts["installFolder"] = pathToJson(d->installFolder);
        if (!d->installManager.empty()) facts["installManager"] = pathToJson(d->installManager);
        // Only true is ever written; a missing field reads as false.
        if (d->installOffered) facts["installOffered"] = true;
        if (!d->copies.empty()) {
            Json copies = Json::array();
            for (const auto& copy : d->copies) copies.push_back(pathToJson(copy));
            facts["copies"] = std::move(copies);
        }
        // Zero means that no size was taken for the entry, and reads back as zero from the missing
        // field.
        if (d->entryBytes > 0) facts["entryBytes"] = d->entryBytes;
        out["desktop"] = std::move(facts);
    }
    return out;
}

// Fills a local bundle field by field, so a DecodingError on the way leaves the caller without a
// half-read one. A field added to toJson() later should be optional here, or JSON written before
// it would no longer load.
AppBundle appBundleFromJson(const Json& value) {
    AppBundle bundle;
    bundle.path = pathAt(value, "path");
    if (const Json* id = json::optional(value, "bundleID")) bundle.bundleID = pathFromJson(*id, "bundleID");
    bundle.name = pathAt(value, "name");
    bundle.bytes = json::int64At(value, "bytes");
    // Without this object the bundle's facts stay absent, which is how bundles outside the
    // desktop's launcher are told apart.
    if (const Json* facts = json::optional(value, "desktop")) {
        DesktopFacts d;
        d.source = enumFromJson<AppSource>(json::require(*facts, "source"), "source");
        d.entry = pathAt(*facts, "entry");
        if (const Json* exe = json::optional(*facts, "executable")) d.executable = pathFromJson(*exe, "executable");
        if (const Json* version = json::optional(*facts, "version")) d.version = pathFromJson(*version, "version");
        d.icon = pathAt(*facts, "icon");
        d.owner = pathAt(*facts, "owner");
        const Json& names = json::require(*facts, "names");
        // The type is checked before the loop, so a value of another kind is reported by its field
        // name.
        if (!names.is_array()) throw DecodingError("Expected an array for \"names\".");
        for (const auto& name : names) d.names.push_back(pathFromJson(name, "names"));
        d.system = json::boolAt(*facts, "system");
        if (const Json* icons = json::optional(*facts, "icons")) {
            if (!icons->is_array()) throw DecodingError("Expected an array for \"icons\".");
            for (const auto& icon : *icons) d.icons.push_back({pathAt(icon, "path"), json::int64At(icon, "bytes")});
        }
        if (const Json* folder = json::optional(*facts, "installFolder"))
            d.installFolder = pathFromJson(*folder, "installFolder");
        if (const Json* manager = json::optional(*facts, "installManager"))
            d.installManager = pathFromJson(*manager, "installManager");
        // Presence is tested first, so boolAt is asked only about a field that exists.
        d.installOffered = json::optional(*facts, "installOffered") && json::boolAt(*facts, "installOffered");
        if (const Json* copies = json::optional(*facts, "copies")) {
            if (!copies->is_array()) throw DecodingError("Expected an array for \"copies\".");
            for (const auto& copy : *copies) d.copies.push_back(pathFromJson(copy, "copies"));
        }
        if (json::optional(*facts, "entryBytes")) d.entryBytes = json::int64At(*facts, "entryBytes");
        // Attached only once all its fields have been read.
        bundle.desktop = std::move(d);
    }
    return bundle;
}

}  // namespace quillmoor
