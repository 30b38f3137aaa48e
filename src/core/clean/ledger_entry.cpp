// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/clean/ledger_entry.h"

#include <sys/stat.h>

#include "platform/trash.h"
#include "support/path_text.h"

namespace quillmoor {

namespace {

// Turns a JSON string into a UUID or throws DecodingError, with `what` naming the member in the
// message. QUuid::fromString gives a null id for text it can't parse, so the null check catches
// both garbage and the all-zero UUID.
QUuid uuidFromJson(const Json& value, const char* what) {
    const std::string text = json::asString(value, what);
    const QUuid id = QUuid::fromString(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    // The length check leaves only the form uuidText writes, 36 characters with hyphens; the same
    // id in braces has 38 and is refused, though Qt would parse it.
    if (text.size() != 36 || id.isNull()) throw DecodingError(std::string("Invalid UUID for \"") + what + "\".");
    return id;
}

}  // namespace

std::string uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<std::uint64_t> LedgerEntry::inodeAt(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link gives its own inode and a dangling one
    // still counts as present. Any failure gives nullopt, not just a missing path.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_ino);
}

// Reads what sameItem compares from the entry now at `trashed`. When lstat fails, every identity
// field stays empty.
LedgerEntry LedgerEntry::identityAt(const std::string& trashed, const std::string& deletionDate) {
    LedgerEntry out;
    struct stat st {};
    if (::lstat(trashed.c_str(), &st) != 0) return out;
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.size = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2'000'000'005. The cast comes
    // first so that the product is computed in 64 bits.
    out.changeTime = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    out.deletionDate = deletionDate.empty() ? platform::trashInfoDeletionDate(trashed) : deletionDate;
    return out;
}

// Replaces just the five fields sameItem compares; ids, paths, bytes and date stay. Empty fields
// are copied too, so the result of a failed identityAt clears an identity recorded earlier.
void LedgerEntry::setIdentity(const LedgerEntry& identity) {
    inode = identity.inode;
    device = identity.device;
    size = identity.size;
    changeTime = identity.changeTime;
    deletionDate = identity.deletionDate;
}

bool LedgerEntry::sameItem(const LedgerEntry& now) const {
    // A field that was never recorded matches anything, while a recorded one needs an equal
    // current value. With inode 7 recorded and no size, a current inode 7 of size 90 matches, but
    // an empty current inode does not. An entry with no identity recorded therefore matches even a
    // vanished item.
    const auto same = [](const auto& recorded, const auto& current) { return !recorded || recorded == current; };
    return same(inode, now.inode) && same(device, now.device) && same(size, now.size) &&
           same(changeTime, now.changeTime) && same(deletionDate, now.deletionDate);
}

Json toJson(const LedgerEntry& e) {
    Json out = Json::object();
    out["id"] = uuidText(e.id);
    out["batch"] = uuidText(e.batch);
    out["original"] = pathToJson(e.original);
    out["trashed"] = pathToJson(e.trashed);
    out["bytes"] = e.bytes;
    out["date"] = e.date.sinceReference();
    // Unknown values are left out rather than written as 0, which sameItem would later compare as
    // a real value.
    if (e.inode) out["inode"] = *e.inode;
    if (e.isDirectory) out["isDirectory"] = *e.isDirectory;
    if (e.device) out["device"] = *e.device;
    if (e.size) out["size"] = *e.size;
    if (e.changeTime) out["changeTime"] = *e.changeTime;
    if (e.deletionDate) out["deletionDate"] = *e.deletionDate;
    return out;
}

LedgerEntry ledgerEntryFromJson(const Json& value) {
    if (!value.is_object()) throw DecodingError("A ledger entry is not an object.");
    LedgerEntry e;
    e.id = uuidFromJson(json::require(value, "id"), "id");
    e.batch = uuidFromJson(json::require(value, "batch"), "batch");
    e.original = pathAt(value, "original");
    e.trashed = pathAt(value, "trashed");
    e.bytes = json::int64At(value, "bytes");
    e.date = Date::fromReference(json::doubleAt(value, "date"));
    if (const Json* inode = json::optional(value, "inode")) e.inode = json::asUInt64(*inode, "inode");
    if (const Json* dir = json::optional(value, "isDirectory")) e.isDirectory = json::asBool(*dir, "isDirectory");
    if (const Json* device = json::optional(value, "device")) e.device = json::asUInt64(*device, "device");
    if (const Json* size = json::optional(value, "size")) e.size = json::asInt64(*size, "size");
    if (const Json* changed = json::optional(value, "changeTime")) e.changeTime = json::asInt64(*changed, "changeTime");
    if (const Json* date = json::optional(value, "deletionDate"))
        e.deletionDate = json::asString(*date, "deletionDate");
    return e;
}

std::string journalLine(JournalKind kind, const LedgerEntry& entry) {
    Json line = Json::object();
    switch (kind) {
        case JournalKind::moving:
            line["moving"] = toJson(entry);
            break;
        case JournalKind::moved:
            line["moved"] = toJson(entry);
            break;
        case JournalKind::failed:
            // The id alone ties this line to its move, so an entry read back from it has no paths
            // or sizes.
            line["failed"] = uuidText(entry.id);
            break;
    }
    return json::dump(line) + "\n";
}

JournalLine journalLineFromText(std::string_view text) {
    const Json line = json::parse(text);
    // Demanding a single member keeps the lookups below unambiguous: a line holding both "moving"
    // and "moved" is refused instead of the first match winning.
    if (!line.is_object() || line.size() != 1) throw DecodingError("A journal line is not an object of one member.");
    JournalLine out;
    if (const Json* failed = json::optional(line, "failed")) {
        out.kind = JournalKind::failed;
        out.entry.id = uuidFromJson(*failed, "failed");
    } else if (const Json* moving = json::optional(line, "moving")) {
        out.kind = JournalKind::moving;
        out.entry = ledgerEntryFromJson(*moving);
    } else {
        out.kind = JournalKind::moved;
        // A member with an unknown name also ends up here and is refused for lacking "moved".
        out.entry = ledgerEntryFromJson(json::require(line, "moved"));
    }
    return out;
}

LedgerDocument decodeLedger(std::string_view text) {
    const Json document = json::parse(text);
    if (!document.is_array()) throw DecodingError("The ledger is not an array.");
    LedgerDocument out;
    out.entries.reserve(document.size());
    for (const auto& value : document) {
        try {
            out.entries.push_back(ledgerEntryFromJson(value));
        } catch (const DecodingError&) {
            // One bad entry costs only itself: three elements with a malformed id in the second
            // give two entries and one dropped. Text that isn't an array throws instead.
            ++out.dropped;
        }
    }
    return out;
}

}  // namespace quillmoor
