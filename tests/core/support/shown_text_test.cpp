// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include "support/path_text.h"

namespace quillmoor {
namespace {

// Bytes of a name as the kernel gives them, and the text every screen shows for them.
struct Shown {
    const char* what;
    // A std::string rather than a C string, because one case contains a NUL byte and needs its
    // explicit length of 17.
    std::string bytes;
    QString shown;
};

// Control characters, separators and direction overrides turn into visible codes, with arrow-like
// symbols for line feed and tab. A name with right-to-left letters is wrapped in U+2068 and
// U+2069, so its direction cannot spill into the text around it. Isolate marks already present
// stay when they pair up around such a name, and show as codes when stray.
TEST(ShownText, ANameShowsItselfAndNothingElse) {
    const Shown cases[] = {
        {"plain", "report.pdf", u"report.pdf"_qs},
        {"markup stays text", "<b>bold & <i>it.iso", u"<b>bold & <i>it.iso"_qs},
        {"line feed and tab", "a\nb\tc", u"a\u21B5b\u21E5c"_qs},
        {"C0 controls", std::string("nul\0 esc\x1b[31m cr\r", 17), u"nul[U+0000] esc[U+001B][31m cr[U+000D]"_qs},
        {"DEL and C1 controls", "del\x7f nel\xc2\x85 csi\xc2\x9b", u"del[U+007F] nel[U+0085] csi[U+009B]"_qs},
        {"line and paragraph separators", "a\u2028b\u2029c", u"a[U+2028]b[U+2029]c"_qs},
        {"an override shows as its code", "invoice\u202Egpj.exe", u"invoice[U+202E]gpj.exe"_qs},
        {"an embedding shows as its code", "a\u202Ab\u202Cc", u"a[U+202A]b[U+202C]c"_qs},
        {"an isolate's end cannot close ours", "x\u2069\u202Ey", u"x[U+2069][U+202E]y"_qs},
        {"an isolate left open shows as its code", "x\u2068y", u"x[U+2068]y"_qs},
        {"right-to-left letters are isolated", "\u05E9\u05DC\u05D5\u05DD 2.txt",
         u"\u2068\u05E9\u05DC\u05D5\u05DD 2.txt\u2069"_qs},
        {"an Arabic name with a line feed", "\u0645\u0644\u0641\n.txt", u"\u2068\u0645\u0644\u0641\u21B5.txt\u2069"_qs},
        {"shown twice is shown once", "\u2068\u05E9.txt\u2069", u"\u2068\u05E9.txt\u2069"_qs},
        {"a sentence of shown names keeps them", "Moved \u2068\u05E9\u2069 and \u2068\u05D0\u2069",
         u"Moved \u2068\u05E9\u2069 and \u2068\u05D0\u2069"_qs},
        {"an override inside an isolate still shows", "\u2068a\u202Eb\u2069", u"[U+2068]a[U+202E]b[U+2069]"_qs},
        {"not UTF-8", "caf\xe9-\xff.bin", u"caf\uFFFD-\uFFFD.bin"_qs},
        {"other scripts as they are", "\xe5\x86\x99\xe7\x9c\x9f \xf0\x9f\x93\xb7.jpg",
         u"\u5199\u771F \U0001F4F7.jpg"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayText(c.bytes), c.shown) << c.what;
        // The rule is one: the same for a name already in text, and shown again it stays.
        EXPECT_EQ(shownName(decodedText(c.bytes)), c.shown) << c.what;
        // Holds because a code such as [U+202E] is plain ASCII that a second pass leaves alone,
        // and an isolated name is not wrapped again.
        EXPECT_EQ(shownName(c.shown), c.shown) << c.what;
    }
}

TEST(ShownText, DecodedTextOnlyReplacesWhatIsNotUtf8) {
    // Decoding alone leaves the tab and the override in place; making them visible is the work of
    // shownName.
    EXPECT_EQ(decodedText("tab\tname\u202E"), u"tab\tname\u202E"_qs);
    // In UTF-8, 0xE9 opens a three-byte sequence; with nothing after it, it becomes a single
    // U+FFFD.
    EXPECT_EQ(decodedText("caf\xe9"), u"caf\uFFFD"_qs);
}

}  // namespace
}  // namespace quillmoor
