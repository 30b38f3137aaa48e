// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/disk/disk_parts.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <map>

#include "app/components/text/formatters.h"
#include "support/byte_math.h"

namespace quillmoor {

namespace {

// Splits a disk into labelled parts and works out how wide each is in a bar. diskParts sums the
// snapshot by category, then walks the table of candidates, whose order is the display order, and
// closes with the free part; without a snapshot it gives just used and free. partWidths takes the
// plain sizes, so it can be used apart from the labels and fills, and the text helpers read the
// finished parts.
struct Candidate {
    CategoryID category;
    const char* id;
    const char* label;
    DiskFill fill;
    bool approximate;
};

// The applications category holds all app data too, so its part says so: a home without apps
// still has some.
const Candidate candidates[] = {
    {CategoryID::documents, "documents", "Documents", DiskFill::solid("DiskCard.documents"), false},
    {CategoryID::applications, "apps", "Apps & data", DiskFill::solid("DiskCard.apps"), false},
    {CategoryID::systemData, "system", "System Data", {FillKind::striped, nullptr}, true},
    {CategoryID::system, "linux", "Linux", DiskFill::solid("DiskCard.linux"), false},
    {CategoryID::developer, "developer", "Developer", DiskFill::solid("DiskCard.developer"), false},
    {CategoryID::otherUsers, "users", "Other users", DiskFill::solid("DiskCard.otherUsers"), false},
};

DiskPart freePart(const DiskInfo& disk) {
    return {QStringLiteral("free"),
            QStringLiteral("Free"),
            bytes::atLeastZero(disk.available),
            {FillKind::free, nullptr},
            false};
}

}  // namespace

ColorPair paletteColor(const char* name) {
    if (!name) return {};
    // Names are compared by their characters, as equal names may sit at different addresses.
    for (const auto& entry : paletteTable())
        if (std::strcmp(entry.name, name) == 0) return entry.pair;
    return {};
}

bool DiskFill::operator==(const DiskFill& other) const {
    if (kind != other.kind) return false;
    // Only a solid fill uses its colour name, so it is ignored for the other kinds. DiskPart's
    // comparison relies on this operator, so parts whose fills differ only in palette name count
    // as equal when the colours match.
    if (kind != FillKind::color) return true;
    const ColorPair a = paletteColor(color);
    const ColorPair b = paletteColor(other.color);
    return a.light == b.light && a.dark == b.dark;
}

std::vector<DiskPart> diskParts(const DiskInfo& disk, const std::optional<StorageSnapshot>& storage,
                                const QString& systemName) {
    std::vector<DiskPart> parts;
    if (!storage) {
        // An available figure above the total would make this negative; it is held at 0.
        const std::int64_t used = bytes::atLeastZero(bytes::subtract(disk.total, disk.available));
        parts.push_back(
            {QStringLiteral("used"), QStringLiteral("Used"), used, DiskFill::solid("DiskCard.used"), false});
        parts.push_back(freePart(disk));
        return parts;
    }
    std::map<CategoryID, std::int64_t> totals;
    for (const auto& category : storage->categories)
        totals[category.id] = bytes::add(totals[category.id], category.bytes);
    // A category without an entry in the table gets no part, even if the snapshot lists it.
    for (const auto& c : candidates) {
        // Looking up a category the snapshot lacks inserts it with 0, and the next line then skips
        // it.
        const std::int64_t size = totals[c.category];
        if (size < 1) continue;
        // The table's own label for the system is never shown; the caller's name takes its place.
        const QString label = c.category == CategoryID::system ? systemName : QString::fromLatin1(c.label);
        parts.push_back({QString::fromLatin1(c.id), label, size, c.fill, c.approximate});
    }
    // Added even at 0 bytes, so the list is never empty.
    parts.push_back(freePart(disk));
    return parts;
}

std::vector<double> partWidths(std::span<const std::int64_t> sizes, double barWidth, double gap) {
    std::vector<double> widths(sizes.size(), 0.0);
    if (sizes.empty()) return widths;
    // Summed as doubles: 64-bit sums of figures from a corrupt cache would stop at the limit and
    // the shares would no longer add up to the whole bar.
    double sum = 0;
    for (const auto size : sizes) sum += double(bytes::atLeastZero(size));
    // At least 1, so a bar whose sizes are all 0 divides safely and gives each part width 0.
    const double total = std::max(sum, 1.0);
    // There is one gap fewer than parts; the early return for no sizes keeps the subtraction from
    // wrapping round. Sizes 30 and 10 in a bar 102 wide with a gap of 2 leave 100, so the parts
    // get 75 and 25.
    const double room = barWidth - gap * double(sizes.size() - 1);
    // Written as a negation so that a NaN width also ends here with all widths 0.
    if (!(room > 0)) return widths;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const double share = std::clamp(double(bytes::atLeastZero(sizes[i])) / total, 0.0, 1.0);
        widths[i] = share * room;
    }
    return widths;
}

QString partsAccessibleText(std::span<const DiskPart> parts) {
    QStringList items;
    for (const auto& part : parts) items << part.label + QLatin1Char(' ') + formatBytes(part.bytes);
    return items.join(QStringLiteral(", "));
}

QString legendSizeText(const DiskPart& part) {
    const QString size = formatBytes(part.bytes);
    return part.approximate ? QStringLiteral("about ") + size : size;
}

}  // namespace quillmoor
