#include "core/findings/tag_context.h"

#include <QByteArray>
#include <string_view>

#include "support/path_text.h"
#include "platform/app_registry.h"
#include "platform/property_list.h"

namespace quillmoor {

namespace {

constexpr std::size_t wallpaperIndexCap = 16u << 20;
// Base64 and data values may hold property lists that hold more of them; each level is smaller
// than the one around it, and this bounds the walk as well.
constexpr int maxNesting = 16;
// Each nested list is read from a few bytes of its parent but may be far larger (a binary list
// shares values), so nesting can multiply the work without end. The walk stops opening nested
// lists once they have added this many values and bytes in all; what it found then is not the
// whole set, so it counts as unreadable.
constexpr std::uint64_t nestedBudget = 32u << 20;

// Values plus bytes of text and data in a property-list tree.
std::uint64_t weight(const platform::PlistValue& value) {
    std::uint64_t total = 1 + value.bytes.size();
    for (const auto& item : value.items) total += weight(item);
    return total;
}

// Takes `cost` from `budget`; false (and the budget emptied) when it does not cover it.
bool spend(std::uint64_t& budget, std::uint64_t cost) {
    if (cost > budget) {
        budget = 0;
        return false;
    }
    budget -= cost;
    return true;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// 8-4-4-4-12 hexadecimal digits with hyphens, starting at text[at].
bool isUUIDAt(std::string_view text, std::size_t at) {
    if (text.size() < at + 36) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[at + i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !isHex(c)) return false;
    }
    return true;
}

void gather(const platform::PlistValue& value, std::set<std::string>& out, int nesting, std::uint64_t& budget) {
    if (budget == 0) return;
    using Kind = platform::PlistValue::Kind;
    switch (value.kind) {
        case Kind::string: {
            if (value.bytes.size() == 36 && isUUIDAt(value.bytes, 0)) {
                out.insert(value.bytes);
                return;
            }
            if (nesting >= maxNesting) return;
            const auto decoded = QByteArray::fromBase64Encoding(
                QByteArray::fromRawData(value.bytes.data(), static_cast<qsizetype>(value.bytes.size())),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.isEmpty()) return;
            if (auto nested = platform::parsePropertyList(
                    std::string_view(decoded.decoded.constData(), static_cast<std::size_t>(decoded.decoded.size())))) {
                if (spend(budget, weight(*nested))) gather(*nested, out, nesting + 1, budget);
            }
            return;
        }
        case Kind::data: {
            if (nesting < maxNesting) {
                if (auto nested = platform::parsePropertyList(value.bytes)) {
                    if (spend(budget, weight(*nested))) gather(*nested, out, nesting + 1, budget);
                    return;
                }
            }
            const std::string_view text = value.bytes;
            if (!isValidUtf8(text)) return;
            for (std::size_t i = 0; i + 36 <= text.size();) {
                if (isUUIDAt(text, i)) {
                    out.emplace(text.substr(i, 36));
                    i += 36;
                } else {
                    ++i;
                }
            }
            return;
        }
        case Kind::array:
        case Kind::dictionary:
            for (const auto& item : value.items) gather(item, out, nesting, budget);
            return;
        case Kind::other:
            return;
    }
}

std::string withoutAppSuffixes(std::string name) {
    for (std::size_t at = name.find(".app"); at != std::string::npos; at = name.find(".app", at)) name.erase(at, 4);
    return name;
}

}  // namespace

TagContext TagContext::live(const std::string& home) {
    return live(home, platform::systemAppRegistry());
}

TagContext TagContext::live(const std::string& home, std::shared_ptr<const platform::AppRegistry> apps) {
    auto running = [apps](const std::string& id) { return apps && apps->isRunning(id); };
    auto name = [apps](const std::string& id) -> std::optional<std::string> {
        if (!apps) return std::nullopt;
        auto display = apps->displayName(id);
        if (!display) return std::nullopt;
        return withoutAppSuffixes(std::move(*display));
    };
    return TagContext{Date::now(), 60, 90, std::move(running), std::move(name), readAerialsInUse(home)};
}

std::set<std::string> TagContext::readAerialsInUse(const std::string& home) {
    std::set<std::string> ids;
    const auto index = platform::readPropertyListFile(
        joinPath(home, "Library/Application Support/com.apple.wallpaper/Store/Index.plist"), wallpaperIndexCap);
    if (index) gatherAerials(*index, ids);
    return ids;
}

void TagContext::gatherAerials(const platform::PlistValue& value, std::set<std::string>& out) {
    std::set<std::string> found;
    std::uint64_t budget = nestedBudget;
    gather(value, found, 0, budget);
    if (budget > 0) out.merge(found);
}

}  // namespace quillmoor
