// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop-entry reader on text no tool of ours wrote.
#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmoor::platform {
namespace {

using namespace std::string_literals;

// A NUL byte would end a path or argument early once handed to the system, so the program checked
// and the program later trashed could differ: such text is no entry and no command line.
TEST(DesktopEntry, TextWithANulByteIsRefused) {
    const std::string head = "[Desktop Entry]\nType=Application\n";
    const std::vector<std::string> entries{
        head + "Name=Tool\nExec=/home/u/Apps/tool\0/../../..\n"s,
        head + "Name=To\0ol\nExec=tool\n"s,
        head + "Name=Tool\nExec=tool\nIcon=/home/u/icon\0.png\n"s,
        head + "Name=Tool\nExec=tool\nTryExec=/usr/bin/tool\0x\n"s,
        "# \0\n"s + head + "Name=Tool\nExec=tool\n",
    };
    for (const auto& text : entries) EXPECT_FALSE(parseDesktopEntry(text, {})) << text;
    EXPECT_TRUE(parseDesktopEntry(head + "Name=Tool\nExec=tool\n", {}));

    for (const auto& exec : {"/home/u/tool\0 --x"s, "\"/home/u/to\0ol\" %U"s, "tool %\0"s})
        EXPECT_TRUE(execArguments(exec).empty()) << exec;
}

}  // namespace
}  // namespace quillmoor::platform
