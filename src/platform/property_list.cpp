#include "platform/property_list.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

namespace quillmoor::platform {

namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct MallocFree {
    void operator()(char* p) const { std::free(p); }
};

// Copies `node` into `out`; false when a limit is exceeded.
bool convert(plist_t node, PlistValue& out, std::size_t depth, std::size_t& nodes) {
    if (depth > plistMaxDepth || ++nodes > plistMaxNodes) return false;
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            char* raw = nullptr;
            plist_get_string_val(node, &raw);
            std::unique_ptr<char, MallocFree> text(raw);
            out.kind = PlistValue::Kind::string;
            if (text) out.bytes = text.get();
            return true;
        }
        case PLIST_DATA: {
            char* raw = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &raw, &length);
            std::unique_ptr<char, MallocFree> data(raw);
            out.kind = PlistValue::Kind::data;
            if (data) out.bytes.assign(data.get(), static_cast<std::size_t>(length));
            return true;
        }
        case PLIST_ARRAY: {
            out.kind = PlistValue::Kind::array;
            const uint32_t size = plist_array_get_size(node);
            out.items.reserve(std::min<uint32_t>(size, 4096));
            for (uint32_t i = 0; i < size; ++i) {
                PlistValue child;
                if (!convert(plist_array_get_item(node, i), child, depth + 1, nodes)) return false;
                out.items.push_back(std::move(child));
            }
            return true;
        }
        case PLIST_DICT: {
            out.kind = PlistValue::Kind::dictionary;
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            if (!iter) return true;
            bool ok = true;
            for (;;) {
                char* rawKey = nullptr;
                plist_t child = nullptr;
                plist_dict_next_item(node, iter, &rawKey, &child);
                std::unique_ptr<char, MallocFree> key(rawKey);
                if (!child) break;
                PlistValue value;
                if (!convert(child, value, depth + 1, nodes)) {
                    ok = false;
                    break;
                }
                out.keys.emplace_back(key ? key.get() : "");
                out.items.push_back(std::move(value));
            }
            std::free(iter);
            return ok;
        }
        default:
            out.kind = PlistValue::Kind::other;
            return true;
    }
}

}  // namespace

const PlistValue* PlistValue::value(std::string_view key) const {
    if (kind != Kind::dictionary) return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

std::optional<std::string> PlistValue::string(std::string_view key) const {
    const PlistValue* v = value(key);
    if (!v || v->kind != Kind::string) return std::nullopt;
    return v->bytes;
}

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    if (!raw) return std::nullopt;
    PlistHandle root(raw);
    PlistValue out;
    std::size_t nodes = 0;
    if (!convert(root.get(), out, 0, nodes)) return std::nullopt;
    return out;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::size_t>(st.st_size) <= maxBytes) {
        std::string data;
        // Read one byte past the cap so that a file that grew since fstat is refused, not cut.
        data.resize(maxBytes < 65536 ? maxBytes + 1 : static_cast<std::size_t>(st.st_size) + 1);
        std::size_t used = 0;
        bool failed = false;
        for (;;) {
            if (used == data.size()) {
                if (used > maxBytes) break;
                data.resize(std::min(maxBytes + 1, data.size() * 2));
            }
            const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) break;
            used += static_cast<std::size_t>(n);
        }
        if (!failed && used <= maxBytes) {
            data.resize(used);
            result = std::move(data);
        }
    }
    ::close(fd);
    return result;
}

std::optional<PlistValue> readPropertyListFile(const std::string& path, std::size_t maxBytes) {
    auto data = readSmallFile(path, maxBytes);
    if (!data) return std::nullopt;
    return parsePropertyList(*data);
}

}  // namespace quillmoor::platform
