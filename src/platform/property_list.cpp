// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/property_list.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
            // By pointer and length: plist_get_string_val asserts (and aborts) on a NUL inside the text.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            out.kind = PlistValue::Kind::string;
            if (text) out.bytes.assign(text, static_cast<std::size_t>(length));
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

// libplist copies a binary list's shared objects once per reference and frees nested values
// recursively, so a tiny file of shared or deeply nested containers can exhaust memory or the
// stack. These checks refuse such input before libplist sees it.

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// True when the binary property list, with every shared object counted once per reference, holds
// at most plistMaxNodes values and plistMaxBytes bytes of text and data, nested at most
// plistMaxDepth deep, without cycles.
bool binaryWithinLimits(std::string_view bytes) {
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return false;
    const std::size_t trailer = bytes.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const std::uint64_t count = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t top = bigEndian(bytes, trailer + 16, 8);
    const std::uint64_t table = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
    if (count == 0 || count > bytes.size() || top >= count || table > trailer ||
        count > (trailer - table) / offsetSize) {
        return false;
    }

    // An object's type (the marker's high half), its count (elements, characters or bytes) and
    // where its contents start; false when the header runs into the offset table.
    struct Header {
        unsigned type = 0;
        std::uint64_t n = 0;
        std::size_t at = 0;
    };
    const auto header = [&](std::uint64_t object, Header& out) -> bool {
        const std::uint64_t offset =
            bigEndian(bytes, static_cast<std::size_t>(table + object * offsetSize), offsetSize);
        if (offset < 8 || offset >= table) return false;
        std::size_t at = static_cast<std::size_t>(offset);
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        out.type = marker >> 4;
        out.n = marker & 0x0F;
        const bool counted =
            (out.type >= 0x4 && out.type <= 0x7) || out.type == 0xA || out.type == 0xC || out.type == 0xD;
        if (out.n == 0x0F && counted) {
            if (at >= table) return false;
            const auto intMarker = static_cast<unsigned char>(bytes[at++]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if (at + width > table) return false;
            out.n = bigEndian(bytes, at, width);
            at += width;
        }
        out.at = at;
        return true;
    };

    // libplist aborts on a dictionary key with a NUL character inside (it asserts that the key's
    // length is its C string length), so such a key makes the list unreadable here.
    const auto keyHoldsNul = [&](std::uint64_t object) -> bool {
        Header h;
        if (!header(object, h)) return true;
        const std::size_t width = h.type == 0x6 ? 2 : h.type == 0x5 || h.type == 0x7 ? 1 : 0;
        if (width == 0) return false;
        if (h.n > (table - h.at) / width) return true;
        for (std::size_t i = 0; i < h.n; ++i) {
            const std::string_view unit = bytes.substr(h.at + i * width, width);
            if (unit.find_first_not_of('\0') == std::string_view::npos) return true;
        }
        return false;
    };

    // The references an object holds (array and set elements; dictionary keys and values), and
    // the bytes of its own text or data.
    const auto children = [&](std::uint64_t object, std::vector<std::uint64_t>& out, std::uint64_t& payload) -> bool {
        out.clear();
        payload = 0;
        Header h;
        if (!header(object, h)) return false;
        const bool container = h.type == 0xA || h.type == 0xC || h.type == 0xD;
        // Data, ASCII, UTF-16 and UTF-8 strings; a UTF-16 unit may take 3 bytes once converted.
        const std::uint64_t unit = h.type == 0x4 || h.type == 0x5 || h.type == 0x7 ? 1 : h.type == 0x6 ? 3 : 0;
        if (!container && unit == 0) return true;
        if (!container) {
            payload = std::min<std::uint64_t>(h.n, plistMaxBytes) * unit;
            return true;
        }
        const std::uint64_t refs = h.type == 0xD ? h.n * 2 : h.n;
        if (h.n > table || refs > (table - h.at) / refSize) return false;
        out.reserve(static_cast<std::size_t>(refs));
        for (std::uint64_t i = 0; i < refs; ++i) {
            const std::uint64_t ref = bigEndian(bytes, h.at + static_cast<std::size_t>(i) * refSize, refSize);
            if (ref >= count) return false;
            if (h.type == 0xD && i < h.n && keyHoldsNul(ref)) return false;
            out.push_back(ref);
        }
        return true;
    };

    // Iterative depth-first walk: expanded size and depth of each object, computed once.
    enum : std::uint8_t { unseen, open, done };
    std::vector<std::uint8_t> state(static_cast<std::size_t>(count), unseen);
    std::vector<std::uint64_t> size(static_cast<std::size_t>(count), 0);
    std::vector<std::uint32_t> depth(static_cast<std::size_t>(count), 0);
    std::vector<std::uint64_t> payloadBytes(static_cast<std::size_t>(count), 0);
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> refs;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    const auto push = [&](std::uint64_t object) -> bool {
        Frame frame{object, {}, 0};
        if (!children(object, frame.refs, payloadBytes[static_cast<std::size_t>(object)])) return false;
        state[static_cast<std::size_t>(object)] = open;
        stack.push_back(std::move(frame));
        return stack.size() <= plistMaxDepth + 1;
    };
    if (!push(top)) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.refs.size()) {
            const std::uint64_t child = frame.refs[frame.next++];
            const auto s = state[static_cast<std::size_t>(child)];
            if (s == open) return false;  // a cycle
            if (s == unseen && !push(child)) return false;
            continue;
        }
        const auto index = static_cast<std::size_t>(frame.object);
        std::uint64_t total = 1;
        std::uint64_t totalBytes = payloadBytes[index];
        std::uint32_t deepest = 0;
        for (const std::uint64_t child : frame.refs) {
            total = std::min<std::uint64_t>(total + size[static_cast<std::size_t>(child)], plistMaxNodes + 1);
            totalBytes =
                std::min<std::uint64_t>(totalBytes + payloadBytes[static_cast<std::size_t>(child)], plistMaxBytes + 1);
            deepest = std::max(deepest, depth[static_cast<std::size_t>(child)] + 1);
        }
        if (total > plistMaxNodes || totalBytes > plistMaxBytes || deepest > plistMaxDepth) return false;
        payloadBytes[index] = totalBytes;
        size[index] = total;
        depth[index] = deepest;
        state[index] = done;
        stack.pop_back();
    }
    return true;
}

// Index just past the first `what` at or after `from` that lies outside quotes, or npos (also
// when a quote is left open).
std::size_t findOutsideQuotes(std::string_view text, std::size_t from, std::string_view what) {
    for (std::size_t i = from; i < text.size();) {
        if (text[i] == '"' || text[i] == '\'') {
            const std::size_t mate = text.find(text[i], i + 1);
            if (mate == std::string_view::npos) return std::string_view::npos;
            i = mate + 1;
        } else if (text.substr(i, what.size()) == what) {
            return i + what.size();
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// True when the XML nests "array" and "dict" elements at most plistMaxDepth deep. The reader skips
// comments, character data, processing instructions, the DOCTYPE and quoted attribute values, so
// a closing tag inside one of them closes nothing. Comments and character data end at their first
// end marker, as for the reader, and are skipped whole. The others must end before the next "<";
// one that runs past it is refused, so that no skipped text can hold a tag this count would take
// for real. Tag names are cut where the reader cuts them.
bool xmlWithinLimits(std::string_view bytes) {
    std::size_t depth = 0;
    for (std::size_t at = bytes.find('<'); at != std::string_view::npos;) {
        const std::string_view rest = bytes.substr(at);
        if (rest.starts_with("<!--") || rest.starts_with("<![CDATA[")) {
            const bool comment = rest.starts_with("<!--");
            const std::size_t close = bytes.find(comment ? "-->" : "]]>", at + (comment ? 4 : 9));
            if (close == std::string_view::npos) return false;
            at = bytes.find('<', close + 3);
            continue;
        }
        const std::size_t next = bytes.find('<', at + 1);
        const std::string_view part = bytes.substr(at, next == std::string_view::npos ? bytes.size() - at : next - at);
        std::size_t end = std::string_view::npos;
        if (part.starts_with("<?")) {
            end = findOutsideQuotes(part, 2, "?>");
        } else if (part.starts_with("<!DOCTYPE")) {
            end = findOutsideQuotes(part, 9, ">");
            const std::size_t subset = findOutsideQuotes(part, 9, "[");
            if (subset != std::string_view::npos && subset < end) end = findOutsideQuotes(part, subset, "]>");
        } else if (part.starts_with("<!")) {
            return false;
        } else {
            const std::size_t nameEnd = std::min(part.find_first_of(" \r\n\t>", 1), part.size());
            end = findOutsideQuotes(part, nameEnd, ">");
            if (end != std::string_view::npos) {
                std::string_view name = part.substr(1, nameEnd - 1);
                const bool empty = part[end - 2] == '/';
                if (empty && name.ends_with('/')) name.remove_suffix(1);
                if ((name == "array" || name == "dict") && !empty && ++depth > plistMaxDepth) return false;
                if ((name == "/array" || name == "/dict") && !empty && depth > 0) --depth;
            }
        }
        if (end == std::string_view::npos) return false;
        at = next;
    }
    return true;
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
    const bool binary = bytes.substr(0, 6) == "bplist";
    if (binary ? !binaryWithinLimits(bytes) : !xmlWithinLimits(bytes)) return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &raw);
    if (!raw) return std::nullopt;
    PlistHandle root(raw);
    PlistValue out;
    std::size_t nodes = 0;
    if (!convert(root.get(), out, 0, nodes)) return std::nullopt;
    return out;
}

std::optional<PlistValue> readPropertyListFile(const std::string& path, std::size_t maxBytes) {
    return readPropertyListAt(AT_FDCWD, path, maxBytes);
}

std::optional<PlistValue> readPropertyListAt(int folderFd, const std::string& name, std::size_t maxBytes) {
    const auto cap = static_cast<std::int64_t>(
        std::min<std::size_t>(maxBytes, static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())));
    auto data = readSmallFileAt(folderFd, name, cap, FollowLinks::no);
    if (!data) return std::nullopt;
    return parsePropertyList(*data);
}

}  // namespace quillmoor::platform
