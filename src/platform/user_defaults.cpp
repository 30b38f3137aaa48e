// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_defaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <cmath>

#include "support/atomic_file.h"
#include "support/error_text.h"
#include "support/json.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Keeps typed settings in a map and mirrors them to a JSON file. On opening, load() reads the text
// and decodeEntries turns it into values through decode(); encode() is the way back. A change goes
// through write(), which updates the map under mutex_ and queues writePending() at most once; that
// takes a snapshot of the map and hands the text to writeFile(). writeMutex_ is taken before
// mutex_, and that order must stay. Non-finite doubles travel as strings, since JSON has no
// numbers for them.
Json doubleToJson(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    return v;
}

// Accepts the three spellings that doubleToJson writes and refuses other strings, so "12" is an
// error and not the number 12.
double doubleFromJson(const Json& v) {
    if (v.is_string()) {
        const auto& text = v.get_ref<const std::string&>();
        if (text == "nan") return std::nan("");
        if (text == "inf") return HUGE_VAL;
        if (text == "-inf") return -HUGE_VAL;
        throw DecodingError("Expected to decode a number.");
    }
    return json::asDouble(v, "double");
}

// Keys take the same path form as string values, because a JSON member name can't hold arbitrary
// bytes. keyFromMemberName must stay its exact reverse, or saved keys would no longer be found.
std::string memberName(std::string_view key) {
    return pathToJson(key).get<std::string>();
}
std::string keyFromMemberName(const std::string& name) {
    return pathFromJson(Json(name), "key");
}

// Wraps a value in an object whose single member names its type, and calls itself for the elements
// of containers. An array holding true becomes {"array": [{"bool": true}]}. The type names must
// match those that decode() compares against.
Json encode(const DefaultsValue& value) {
    Json out = Json::object();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                out["bool"] = v;
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                out["integer"] = v;
            } else if constexpr (std::is_same_v<T, double>) {
                out["double"] = doubleToJson(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out["string"] = pathToJson(v);
            } else if constexpr (std::is_same_v<T, Date>) {
                out["date"] = doubleToJson(v.sinceReference());
            } else if constexpr (std::is_same_v<T, DefaultsValue::Data>) {
                // fromRawData copies nothing; the bytes belong to `v`, which lives through the
                // conversion on the next line.
                const QByteArray raw = QByteArray::fromRawData(v.bytes.data(), static_cast<qsizetype>(v.bytes.size()));
                out["data"] = raw.toBase64().toStdString();
            } else if constexpr (std::is_same_v<T, DefaultsValue::Array>) {
                Json array = Json::array();
                for (const auto& element : v) array.push_back(encode(element));
                out["array"] = std::move(array);
            } else {
                // The dictionary is the one alternative left here. A type added to Storage would
                // land in this branch too unless it gets its own above.
                Json object = Json::object();
                for (const auto& [key, element] : v) object[memberName(key)] = encode(element);
                out["dictionary"] = std::move(object);
            }
        },
        value.storage());
    return out;
}

// Deeper values are refused: the decoder recurses, and a hostile or damaged file must not overflow
// the stack at every start. Real settings nest two or three levels.
constexpr int maxDepth = 64;

// Turns one tagged value back into a DefaultsValue, or throws. The outermost value has depth 0 and
// each container adds one, so depth 64 still decodes and 65 throws. An error inside a container
// passes through all its levels, so the whole top-level entry is given up, not just the bad
// element.
DefaultsValue decode(const Json& tagged, int depth = 0) {
    if (depth > maxDepth) throw DecodingError("Values are nested too deeply.");
    // Exactly one member is required, so begin() below is valid and the type is unambiguous.
    if (!tagged.is_object() || tagged.size() != 1) throw DecodingError("Expected a one-member typed value.");
    const auto member = tagged.begin();
    const std::string& type = member.key();
    const Json& v = member.value();
    if (type == "bool") return json::asBool(v, "bool");
    if (type == "integer") return json::asInt64(v, "integer");
    if (type == "double") return doubleFromJson(v);
    if (type == "string") return pathFromJson(v, "string");
    if (type == "date") return Date::fromReference(doubleFromJson(v));
    if (type == "data") {
        const std::string text = json::asString(v, "data");
        // Without the abort option Qt skips characters that aren't Base64, and damaged data would
        // decode to wrong bytes.
        auto result =
            QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
        if (!result) throw DecodingError("Expected Base64 data.");
        return DefaultsValue::data(result.decoded.toStdString());
    }
    if (type == "array") {
        if (!v.is_array()) throw DecodingError("Expected to decode an array.");
        DefaultsValue::Array array;
        array.reserve(v.size());
        for (const Json& element : v) array.push_back(decode(element, depth + 1));
        return array;
    }
    if (type == "dictionary") {
        if (!v.is_object()) throw DecodingError("Expected to decode an object.");
        DefaultsValue::Dictionary dictionary;
        for (const auto& [name, element] : v.items()) dictionary[keyFromMemberName(name)] = decode(element, depth + 1);
        return dictionary;
    }
    throw DecodingError("Unknown value type \"" + type + "\".");
}

}  // namespace

DefaultsValue::DefaultsValue(const std::vector<std::string>& strings)
    : storage_(Array(strings.begin(), strings.end())) {}

// All or nothing: one element that isn't a string makes the result nullopt, while an empty array
// gives an empty list.
std::optional<std::vector<std::string>> DefaultsValue::stringList() const {
    const Array* array = get<Array>();
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(array->size());
    for (const auto& element : *array) {
        const std::string* text = element.get<std::string>();
        if (!text) return std::nullopt;
        out.push_back(*text);
    }
    return out;
}

// The constructor is private, so make_unique can't reach it.
std::unique_ptr<UserDefaults> UserDefaults::open(const std::string& file) {
    std::unique_ptr<UserDefaults> store(new UserDefaults(file, Mode::file));
    store->load();
    return store;
}

// lstat doesn't follow links, so a link counts as present even when its target is gone.
std::unique_ptr<UserDefaults> UserDefaults::openReadOnly(const std::string& file) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0) return nullptr;
    std::unique_ptr<UserDefaults> store(new UserDefaults(file, Mode::readOnly));
    store->load();
    return store;
}

std::unique_ptr<UserDefaults> UserDefaults::inMemory() {
    return std::unique_ptr<UserDefaults>(new UserDefaults({}, Mode::memory));
}

// The queue exists in file mode alone. write() schedules in that mode only, so the null queue_ of
// the other modes is never used.
UserDefaults::UserDefaults(std::string file, Mode mode) : file_(std::move(file)), mode_(mode) {
    if (mode_ == Mode::file) {
        queue_ = std::make_unique<DispatchQueue>("quillmoor.defaults", DispatchQueue::Kind::serial,
                                                 QualityOfService::userInitiated);
    }
}

// Writes pending changes on this thread first. Queued writes that still run while queue_ is
// destroyed then find nothing dirty and return.
UserDefaults::~UserDefaults() {
    flush();
}

std::string UserDefaults::encodeEntries(const DefaultsValue::Dictionary& values) {
    Json root = Json::object();
    for (const auto& [key, value] : values) root[memberName(key)] = encode(value);
    return json::dump(root);
}

// The inner try drops a single bad entry and goes on; the outer one handles text that isn't a JSON
// object at all and gives an empty map. `damaged` is set but never cleared here, so the caller
// must start it at false.
DefaultsValue::Dictionary UserDefaults::decodeEntries(std::string_view text, bool& damaged) {
    DefaultsValue::Dictionary values;
    try {
        const Json root = json::parse(text);
        if (!root.is_object()) throw DecodingError("Expected an object of values.");
        for (const auto& [name, tagged] : root.items()) {
            try {
                values[keyFromMemberName(name)] = decode(tagged);
            } catch (const DecodingError&) {
                damaged = true;
            }
        }
    } catch (const DecodingError&) {
        damaged = true;
    }
    return values;
}

// Called by the open functions before they hand out the store, so it touches values_ and mode_
// without the lock.
void UserDefaults::load() {
    struct stat st {};
    // A missing file leaves the store empty. After other lstat failures the zeroed `st` doesn't
    // look like a link, and the access check below decides.
    if (::lstat(file_.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
    if (S_ISLNK(st.st_mode)) {
        // Read and save through the link's target so a dotfile manager's link stays in place.
        char resolved[PATH_MAX];
        if (::realpath(file_.c_str(), resolved)) file_ = resolved;
    }

    bool damaged = false;
    if (::access(file_.c_str(), R_OK) != 0 && errno != ENOENT) {
        // Unreadable but present: never replace what we could not read.
        const int error = errno;
        qCWarning(logSettings) << "Defaults file cannot be read, settings are kept for this run only:"
                               << errorText(error).c_str();
        // From here on write() marks nothing dirty and flush() does nothing. A read-only store
        // keeps its mode, as it doesn't write anyway.
        if (mode_ == Mode::file) mode_ = Mode::memory;
        return;
    }
    if (const auto text = readSmallFile(file_)) {
        values_ = decodeEntries(*text, damaged);
    } else {
        damaged = true;
    }
    // A read-only store keeps the entries that decoded and leaves the damaged file where it is.
    if (!damaged || mode_ != Mode::file) return;
    const auto aside = moveAside(file_, static_cast<std::int64_t>(Date::now().unix()));
    qCWarning(logSettings).nospace() << "Defaults file does not decode; kept " << values_.size() << " entries and "
                                     << (aside ? "moved it aside" : "could not move it aside");
    // Saves the surviving entries at once, without waiting for a change. When none survived, no
    // new file is made until the first set().
    if (!values_.empty()) writeFile(encodeEntries(values_));
}

void UserDefaults::writeFile(const std::string& text) const {
    if (mode_ != Mode::file) return;
    // The folder may not exist yet at the first save, and the atomic write needs it.
    if (!ensureFolder(std::string(parentPath(file_)))) {
        qCWarning(logSettings) << "Defaults not written: the folder cannot be made:" << errorText(errno).c_str();
        return;
    }
    std::string error;
    if (!writeFileAtomically(file_, text, &error))
        qCWarning(logSettings) << "Defaults not written:" << QString::fromStdString(error);
}

// Returns a copy made under the lock, since a reference into the map could be changed or erased by
// another thread.
std::optional<DefaultsValue> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

namespace {

// Matches the stored alternative exactly, without conversion: a stored integer 90 read as a double
// gives nullopt.
template <typename T>
std::optional<T> typed(const std::optional<DefaultsValue>& value) {
    if (!value) return std::nullopt;
    if (const T* v = value->get<T>()) return *v;
    return std::nullopt;
}

}  // namespace

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    return typed<bool>(value(key));
}
std::optional<std::int64_t> UserDefaults::integerValue(std::string_view key) const {
    return typed<std::int64_t>(value(key));
}
std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    return typed<double>(value(key));
}
std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    return typed<std::string>(value(key));
}
std::optional<Date> UserDefaults::dateValue(std::string_view key) const {
    return typed<Date>(value(key));
}
std::optional<DefaultsValue::Dictionary> UserDefaults::dictionaryValue(std::string_view key) const {
    return typed<DefaultsValue::Dictionary>(value(key));
}

std::optional<std::string> UserDefaults::dataValue(std::string_view key) const {
    const auto data = typed<DefaultsValue::Data>(value(key));
    if (!data) return std::nullopt;
    return data->bytes;
}

std::optional<std::vector<std::string>> UserDefaults::stringList(std::string_view key) const {
    const auto v = value(key);
    return v ? v->stringList() : std::nullopt;
}

DefaultsValue::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void UserDefaults::set(const std::string& key, DefaultsValue value) {
    write(key, std::move(value));
}

void UserDefaults::remove(const std::string& key) {
    write(key, std::nullopt);
}

// Shared by set() and remove(), where nullopt means removal. Setting an equal value or removing an
// absent key returns early, with no write and no signal.
void UserDefaults::write(const std::string& key, std::optional<DefaultsValue> value) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(key);
        if (value) {
            // The type is part of the comparison, so replacing integer 1 with double 1.0 counts as
            // a change.
            if (it != values_.end() && it->second == *value) return;
            values_[key] = std::move(*value);
        } else {
            if (it == values_.end()) return;
            values_.erase(it);
        }
        if (mode_ == Mode::file) {
            dirty_ = true;
            // Of three quick changes, the first finds scheduled_ false and queues a write; the
            // other two find it true and rely on that same write.
            schedule = !scheduled_;
            scheduled_ = true;
        }
    }
    // One queued write takes every change made before it starts.
    if (schedule) queue_->async([this] { writePending(); });
    // Emitted after the lock is released: mutex_ isn't recursive, so a directly connected slot
    // that reads the store would otherwise deadlock.
    emit changed(QString::fromStdString(key));
}

// Runs on the queue or, through flush(), on the caller's thread.
void UserDefaults::writePending() {
    // Writers take turns so that the file ends with the newest values; readers only wait for the
    // value lock, which is never held across the file write.
    std::lock_guard turn(writeMutex_);
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock as the snapshot, so a change that comes later queues a new
        // write. It is cleared before the dirty check because flush() may already have saved what
        // this call was queued for; returning with it still set would keep later changes from
        // being queued.
        scheduled_ = false;
        if (!dirty_) return;
        dirty_ = false;
        text = encodeEntries(values_);
    }
    writeFile(text);
}

// Writes on the calling thread. If the queue is already writing, writeMutex_ makes this call wait
// for it, even when nothing is left to save.
void UserDefaults::flush() {
    if (mode_ == Mode::file) writePending();
}

}  // namespace quillmoor::platform
