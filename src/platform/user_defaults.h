// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user-defaults store: typed values under string keys, kept in one JSON file
// (platform::defaultsFile()).
//
// Values are property-list-like: bool, integer, double, string, date, data, array and dictionary
// (a string list is an array of strings). Every value reads back exactly as it was set, strings
// and keys as exact bytes (not necessarily UTF-8). A typed read of a value of another type gives
// nullopt, as if the key were absent; an integer is not a double, nor a double an integer.
//
// File form: one JSON object from key to a one-member object naming the type, e.g.
// {"quillmoor.general.idleDays": {"integer": 90}, "x": {"date": 712345678.5}}. Data is Base64;
// strings and member names use the lossless path form; non-finite doubles are "nan", "inf", "-inf".
// Values nested more than 64 levels deep do not decode.
//
// A file that does not decode is moved aside ("defaults.json.corrupt-<unix time>", made unique)
// and the store starts again from the entries that still decode, so one bad write never loses the
// other settings. A file that exists but cannot be read at all (no permission, an I/O error) is
// left untouched and the store keeps its values in memory only for this run: replacing it would
// lose settings we never saw. A symbolic link (a dotfile manager's) is followed, and saves go to
// the file it points at, so the link stays in place.
//
// Writing: set() and remove() change the value in memory at once and return; the file is written
// atomically on the store's own serial queue, and changes made while a write waits are coalesced
// into that write. flush() (and the destructor) write what is still pending and wait for it; the
// application calls it at quit. A save that fails (a folder that cannot be created, a full disk)
// is logged: the values stay in memory and the previous file stays whole.
//
// Thread: made and observed on the GUI thread; reads and writes are safe from any thread. `changed`
// is emitted on the calling thread, once per set() or remove() that changed the key's value.

// moc cannot parse the standard library's concepts, which date.h brings in; it needs none of it.
#ifndef Q_MOC_RUN
#include "support/date.h"
#include "support/dispatch_queue.h"
#endif

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmoor::platform {

class DefaultsValue {
public:
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    using Storage = std::variant<bool, std::int64_t, double, std::string, Date, Data, Array, Dictionary>;

    DefaultsValue() : storage_(false) {}
    DefaultsValue(bool v) : storage_(v) {}
    DefaultsValue(int v) : storage_(std::int64_t{v}) {}
    DefaultsValue(std::int64_t v) : storage_(v) {}
    DefaultsValue(double v) : storage_(v) {}
    DefaultsValue(std::string v) : storage_(std::move(v)) {}
    DefaultsValue(const char* v) : storage_(std::string(v)) {}
    DefaultsValue(Date v) : storage_(v) {}
    DefaultsValue(Data v) : storage_(std::move(v)) {}
    DefaultsValue(Array v) : storage_(std::move(v)) {}
    DefaultsValue(Dictionary v) : storage_(std::move(v)) {}
    DefaultsValue(const std::vector<std::string>& strings);
    static DefaultsValue data(std::string bytes) { return DefaultsValue(Data{std::move(bytes)}); }

    const Storage& storage() const { return storage_; }
    template <typename T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    // The value as a list of strings, or nullopt when it is not an array holding only strings.
    std::optional<std::vector<std::string>> stringList() const;

    bool operator==(const DefaultsValue&) const = default;

private:
    Storage storage_;
};

class UserDefaults : public QObject {
    Q_OBJECT

public:
    // The store kept in `file` (loaded now; a missing file is an empty store).
    static std::unique_ptr<UserDefaults> open(const std::string& file);
    // A store that only reads `file`: it never writes or moves it. nullptr when no file is there.
    static std::unique_ptr<UserDefaults> openReadOnly(const std::string& file);
    // The twin for tests: the same store without a file.
    static std::unique_ptr<UserDefaults> inMemory();

    ~UserDefaults() override;

    std::optional<DefaultsValue> value(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integerValue(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::vector<std::string>> stringList(std::string_view key) const;
    std::optional<Date> dateValue(std::string_view key) const;
    std::optional<std::string> dataValue(std::string_view key) const;  // the stored bytes
    std::optional<DefaultsValue::Dictionary> dictionaryValue(std::string_view key) const;
    // Every key and value (a copy).
    DefaultsValue::Dictionary dictionaryRepresentation() const;

    void set(const std::string& key, DefaultsValue value);
    void remove(const std::string& key);
    // Writes any change not yet in the file and returns when it is written (or the write failed).
    void flush();

    // The file text for `values`, and the entries of a file's text that decode (`damaged` is set
    // when the text or any entry did not). Exposed for the fuzz target.
    static std::string encodeEntries(const DefaultsValue::Dictionary& values);
    static DefaultsValue::Dictionary decodeEntries(std::string_view text, bool& damaged);

    // The file behind the store ("" for the in-memory twin).
    const std::string& file() const { return file_; }

signals:
    void changed(const QString& key);

private:
    enum class Mode { file, readOnly, memory };
    UserDefaults(std::string file, Mode mode);
    void load();
    void writeFile(const std::string& text) const;
    void write(const std::string& key, std::optional<DefaultsValue> value);
    void writePending();

    std::string file_;
    Mode mode_;
    std::mutex writeMutex_;     // one writer at a time, held across the file write
    mutable std::mutex mutex_;  // guards the three below; never held across a file-system call
    DefaultsValue::Dictionary values_;
    bool dirty_ = false;      // values_ changed since the last snapshot written
    bool scheduled_ = false;  // a write is queued and has not yet taken its snapshot
    // Last: destroyed first, so its queued writes finish while the members they use still exist.
    std::unique_ptr<DispatchQueue> queue_;
};

}  // namespace quillmoor::platform
