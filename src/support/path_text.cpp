// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/path_text.h"

#include <algorithm>

#include "support/shown_text.h"
#include "support/split_list.h"

namespace quillmoor {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // An ASCII byte is a sequence by itself. That includes NUL, which is why pathToJson has to
    // look for NUL separately.
    if (c < 0x80) return 1;
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else
        return 0;
    // A sequence cut short by the end of the text is not valid, and returning here keeps s[i + k]
    // below inside the view.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        // Each continuation byte adds its low six bits: for C3 A9 the first byte leaves 3, and 3 *
        // 64 + 0x29 gives 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

constexpr char hexDigits[] = "0123456789ABCDEF";

}  // namespace

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t len = utf8SequenceLength(bytes, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

Json pathToJson(std::string_view path) {
    if (path.find('\0') == std::string_view::npos && isValidUtf8(path)) return std::string(path);
    std::string out(1, '\0');
    for (std::size_t i = 0; i < path.size();) {
        const std::size_t len = utf8SequenceLength(path, i);
        // A literal '%' is escaped as well, or a name holding "%41" would come back from
        // pathFromJson as "A". The bytes 'a', 0xFF, '%' are written as NUL and then "a%FF%25".
        if (len == 0 || path[i] == '\0' || path[i] == '%') {
            // Unsigned, so that the shift gives 0 to 15; a negative char would index outside
            // hexDigits.
            const auto c = static_cast<unsigned char>(path[i]);
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0xF];
            // Steps over one byte only, because the byte after a broken start may begin a valid
            // sequence, which is then kept as text.
            ++i;
        } else {
            out.append(path.substr(i, len));
            i += len;
        }
    }
    return out;
}

std::string pathFromJson(const Json& value, const char* what) {
    std::string text = json::asString(value, what);
    // The plain form has no NUL anywhere, so a first character other than NUL means there is
    // nothing to decode.
    if (text.empty() || text.front() != '\0') return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 1; i < text.size(); ++i) {
        // A '%' without two hex digits behind it is copied as it stands; pathToJson writes no such
        // text, but a stored value may hold one.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString displayText(std::string_view bytes) {
    return shownName(decodedText(bytes));
}

std::string pathBytes(const QString& text) {
    return text.toStdString();
}

std::vector<std::string_view> pathComponents(std::string_view path) {
    return splitList(path, '/');
}

std::string_view lastComponent(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Trims trailing slashes but not inner ones: "/a/b/" gives "/a", while "a//b" gives "a/". The
// result is a view into `path`.
std::string_view parentPath(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

// An empty base gives "/name", just as "/" does. Leading slashes of the name are dropped, so "/a"
// and "//b" give "/a/b", and an empty name leaves the base with a slash at its end.
std::string joinPath(std::string_view base, std::string_view name) {
    std::string out(base);
    if (out.empty() || out.back() != '/') out += '/';
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    out.append(name);
    return out;
}

// Trailing slashes on either side make no difference, but "/" itself is kept. An empty root
// matches every absolute path, since the character after it is then the leading slash.
std::optional<std::string> relativePath(std::string_view path, std::string_view root) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == root) return std::string();
    // The root "/" needs its own case: the test below wants a slash right after the root, and in
    // "/a" that place holds the 'a'.
    if (root == "/")
        return path.starts_with('/') ? std::optional<std::string>(std::string(path.substr(1))) : std::nullopt;
    if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/') {
        return std::string(path.substr(root.size() + 1));
    }
    return std::nullopt;
}

std::string tildePath(std::string_view path, std::string_view home) {
    if (home.empty()) return std::string(path);  // an unknown home shortens nothing
    const auto rel = relativePath(path, home);
    if (!rel) return std::string(path);
    return rel->empty() ? std::string("~") : "~/" + *rel;
}

std::string standardizedPath(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> parts;
    for (const auto piece : pathComponents(path)) {
        if (piece == ".") continue;
        if (piece == "..") {
            // A ".." removes the component before it unless that is a kept ".." itself:
            // "a/../../b" drops "a", keeps the second ".." and gives "../b". On an absolute path
            // with nothing left to remove, it is dropped.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(piece);
            }
            continue;
        }
        parts.push_back(piece);
    }
    // When no component is left, an absolute path gives "/" and a relative one such as "a/.."
    // gives "".
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i]);
    }
    return out;
}

namespace {

char asciiLowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = asciiLowerChar(c);
    return out;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return asciiLowerChar(x) == asciiLowerChar(y); });
}

bool isDotName(std::string_view name) {
    return name.empty() || name == "." || name == "..";
}

}  // namespace quillmoor
