// SPDX-License-Identifier: GPL-3.0-or-later
#include "compact_number.h"

#include <array>

namespace quillmoor {

QString formatCompactCount(std::int64_t count, const QLocale& locale) {
    // The magnitude as unsigned, so the most negative count has one too.
    const std::uint64_t magnitude = count < 0 ? ~std::uint64_t(count) + 1 : std::uint64_t(count);
    const QString sign = count < 0 ? locale.negativeSign() : QString();
    if (magnitude < 1000) return sign + locale.toString(qulonglong(magnitude));

    struct Unit {
        std::uint64_t size;
        char letter;
    };
    constexpr std::array<Unit, 4> units{
        {{1'000, 'K'}, {1'000'000, 'M'}, {1'000'000'000, 'B'}, {1'000'000'000'000, 'T'}}};
    std::size_t u = 0;
    while (u + 1 < units.size() && magnitude >= units[u + 1].size) ++u;
    // Tenths of the unit, rounded half away from zero without overflow.
    auto tenthsOf = [magnitude](std::uint64_t size) {
        const std::uint64_t tenth = size / 10;
        return magnitude / tenth + ((magnitude % tenth) * 2 >= tenth ? 1 : 0);
    };
    std::uint64_t tenths = tenthsOf(units[u].size);
    if (tenths >= 10'000 && u + 1 < units.size()) tenths = tenthsOf(units[++u].size);

    QString text = locale.toString(qulonglong(tenths / 10));
    if (tenths % 10 != 0) text += locale.decimalPoint() + locale.toString(qulonglong(tenths % 10));
    return sign + text + QLatin1Char(units[u].letter);
}

}  // namespace quillmoor
