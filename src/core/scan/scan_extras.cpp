// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/scan_extras.h"

#include <unordered_map>

#include "support/path_text.h"

namespace quillmoor {

namespace {

// An extension of at most 8 bytes packed into 64 bits, first byte highest.
std::uint64_t packExtension(std::string_view ext) {
    // The key is built left to right, each byte pushing the earlier ones up by eight bits: "gz"
    // becomes 0x677A. A ninth byte would push the first one out, so fileKindOf turns longer
    // extensions away before packing. The cast to unsigned char matters where char is signed: a
    // byte above 0x7F would otherwise sign-extend and overwrite the bytes already packed.
    std::uint64_t key = 0;
    for (const char c : asciiLower(ext)) key = (key << 8) | static_cast<unsigned char>(c);
    return key;
}

// Built on the first call and shared by all later ones; the language makes that initialisation
// happen once even when several threads arrive together. Afterwards the table is only read, so
// lookups need no lock.
const std::unordered_map<std::uint64_t, FileKind>& extensionTable() {
    // Never destroyed: a walk job parked in the kernel may still read it while the process exits.
    static const auto& table = *[] {
        auto* t = new std::unordered_map<std::uint64_t, FileKind>;
        const auto add = [&](FileKind kind, std::initializer_list<std::string_view> exts) {
            // Entries go through the same packExtension as the names looked up, so both sides
            // agree on case and byte order. emplace keeps the first entry, so an extension listed
            // under two kinds would stay with the earlier one.
            for (const auto e : exts) t->emplace(packExtension(e), kind);
        };
        add(FileKind::video, {"mov", "mp4", "m4v", "mkv", "avi", "webm"});
        add(FileKind::image, {"jpg", "jpeg", "png", "heic", "gif", "tiff", "raw", "cr2", "nef", "arw", "dng", "psd"});
        add(FileKind::audio, {"mp3", "m4a", "wav", "aiff", "flac", "aac"});
        add(FileKind::archive, {"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz"});
        // An AppImage is the program itself, often run from where it was saved: never an installer.
        add(FileKind::installer, {"dmg", "pkg", "iso", "xip", "deb", "rpm"});
        // An extension added here must have at most 8 bytes, since fileKindOf never looks up a
        // longer one; "numbers", with 7, fits.
        add(FileKind::document,
            {"pdf", "doc", "docx", "pages", "key", "numbers", "xls", "xlsx", "ppt", "pptx", "txt", "md", "rtf"});
        return t;
    }();
    return table;
}

Json kindsToJson(const std::map<FileKind, KindTotal>& kinds) {
    Json out = Json::array();
    // The map iterates in FileKind order, so equal totals give the same array whatever order they
    // were counted in.
    for (const auto& [kind, total] : kinds) {
        out.push_back(enumToJson(kind));
        out.push_back(toJson(total));
    }
    return out;
}

std::map<FileKind, KindTotal> kindsFromJson(const Json& value) {
    // The even size is what makes value[i + 1] below valid for each i; an empty array passes and
    // gives an empty map.
    if (!value.is_array() || value.size() % 2 != 0)
        throw DecodingError("Expected \"kinds\" to alternate kinds and totals.");
    std::map<FileKind, KindTotal> kinds;
    for (std::size_t i = 0; i < value.size(); i += 2) {
        // A kind that appears twice keeps the later total; the two are not added up.
        kinds[enumFromJson<FileKind>(value[i], "kinds")] = kindTotalFromJson(value[i + 1]);
    }
    return kinds;
}

}  // namespace

FileKind fileKindOf(std::string_view name) {
    // Tested before the extension because "app" is not in the table: "Install macOS Sonoma.app"
    // would otherwise come out as other. The match is case-sensitive, unlike the extension lookup.
    if (name.starts_with("Install macOS") && name.ends_with(".app")) return FileKind::installer;
    const auto dot = name.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension, so ".zip" is other. Only the last
    // dot counts: "backup.tar.gz" is looked up as "gz".
    if (name.empty() || dot == std::string_view::npos || dot == 0) return FileKind::other;
    const std::string_view ext = name.substr(dot + 1);
    // A name ending in a dot has nothing to look up, and more than 8 bytes do not fit the 64-bit
    // key.
    if (ext.empty() || ext.size() > 8) return FileKind::other;
    const auto& table = extensionTable();
    const auto it = table.find(packExtension(ext));
    return it == table.end() ? FileKind::other : it->second;
}

Json toJson(const BigFile& file) {
    Json out = Json::object();
    out["path"] = pathToJson(file.path);
    out["bytes"] = file.bytes;
    // Stored as a plain number that bigFileFromJson turns back with Date::fromReference; the two
    // calls must stay a pair.
    out["modified"] = file.modified.sinceReference();
    out["kind"] = enumToJson(file.kind);
    return out;
}

Json toJson(const KindTotal& total) {
    Json out = Json::object();
    out["files"] = total.files;
    out["bytes"] = total.bytes;
    // The key is left out when there is no largest file, and kindTotalFromJson then leaves the
    // optional empty.
    if (total.largest) out["largest"] = toJson(*total.largest);
    return out;
}

Json toJson(const SizeNode& node) {
    Json out = Json::object();
    out["path"] = pathToJson(node.path);
    out["bytes"] = node.bytes;
    Json children = Json::array();
    // Recurses one call per tree level and keeps the children in their existing order, which the
    // decoder does not sort again.
    for (const auto& child : node.children) children.push_back(toJson(child));
    out["children"] = std::move(children);
    return out;
}

Json toJson(const ScanExtras& extras) {
    Json out = Json::object();
    out["tree"] = toJson(extras.tree);
    Json top = Json::array();
    for (const auto& f : extras.topFiles) top.push_back(toJson(f));
    out["topFiles"] = std::move(top);
    out["kinds"] = kindsToJson(extras.kinds);
    out["codeProjects"] = extras.codeProjects;
    out["codeProjectCount"] = extras.codeProjectCount;
    Json claimed = Json::array();
    // Written in path order, because the source is a std::map.
    for (const auto& [path, bytes] : extras.claimed) {
        Json folder = Json::object();
        folder["path"] = pathToJson(path);
        folder["bytes"] = bytes;
        claimed.push_back(std::move(folder));
    }
    out["claimed"] = std::move(claimed);
    Json appImages = Json::array();
    for (const auto& folder : extras.appImageFolders) appImages.push_back(pathToJson(folder));
    out["appImageFolders"] = std::move(appImages);
    return out;
}

BigFile bigFileFromJson(const Json& value) {
    BigFile f;
    f.path = pathAt(value, "path");
    f.bytes = json::int64At(value, "bytes");
    f.modified = Date::fromReference(json::doubleAt(value, "modified"));
    f.kind = enumFromJson<FileKind>(json::require(value, "kind"), "kind");
    return f;
}

KindTotal kindTotalFromJson(const Json& value) {
    KindTotal t;
    t.files = json::int64At(value, "files");
    t.bytes = json::int64At(value, "bytes");
    // Only this key may be missing; files and bytes are required.
    if (const Json* largest = json::optional(value, "largest")) t.largest = bigFileFromJson(*largest);
    return t;
}

namespace {

// Size trees are a few levels deep (SizeNode::maxDepth); a hand-made file nested thousands of
// levels deep must fail to decode rather than exhaust the stack.
constexpr int sizeNodeDepthLimit = 256;

SizeNode sizeNodeFromJson(const Json& value, int depth) {
    // Checked before anything of the node is read, so the recursion ends here. The root has depth
    // 0, so a node at depth 256 still decodes and its child at 257 throws.
    if (depth > sizeNodeDepthLimit) throw DecodingError("The size tree is nested too deeply.");
    SizeNode node;
    node.path = pathAt(value, "path");
    node.bytes = json::int64At(value, "bytes");
    const Json& children = json::require(value, "children");
    if (!children.is_array()) throw DecodingError("Expected to decode an array for \"children\".");
    node.children.reserve(children.size());
    // The depth passed down is the only thing that bounds the recursion, so it has to grow by one
    // for each level.
    for (const Json& child : children) node.children.push_back(sizeNodeFromJson(child, depth + 1));
    return node;
}

}  // namespace

SizeNode sizeNodeFromJson(const Json& value) {
    return sizeNodeFromJson(value, 0);
}

// Fills a local value and returns it only at the end, so a DecodingError from any part leaves the
// caller without a half-read result. The keys read through json::require and json::int64At must be
// present; the two read through json::optional may be missing and then stay empty.
ScanExtras scanExtrasFromJson(const Json& value) {
    ScanExtras e;
    e.tree = sizeNodeFromJson(json::require(value, "tree"));
    const Json& top = json::require(value, "topFiles");
    if (!top.is_array()) throw DecodingError("Expected to decode an array for \"topFiles\".");
    // The stored order is taken as it is: neither the size threshold nor the count limit for top
    // files is applied again.
    for (const Json& f : top) e.topFiles.push_back(bigFileFromJson(f));
    e.kinds = kindsFromJson(json::require(value, "kinds"));
    e.codeProjects = json::int64At(value, "codeProjects");
    e.codeProjectCount = json::int64At(value, "codeProjectCount");
    if (const Json* claimed = json::optional(value, "claimed")) {
        if (!claimed->is_array()) throw DecodingError("Expected to decode an array for \"claimed\".");
        // A path listed twice keeps the last size.
        for (const Json& folder : *claimed) e.claimed[pathAt(folder, "path")] = json::int64At(folder, "bytes");
    }
    if (const Json* appImages = json::optional(value, "appImageFolders")) {
        if (!appImages->is_array()) throw DecodingError("Expected to decode an array for \"appImageFolders\".");
        for (const Json& folder : *appImages) e.appImageFolders.push_back(pathFromJson(folder, "appImageFolders"));
    }
    return e;
}

}  // namespace quillmoor
