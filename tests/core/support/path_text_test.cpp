// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/path_text.h"

#include <gtest/gtest.h>

#include "support/folder_set.h"

namespace quillmoor {
namespace {

TEST(PathText, JsonFormIsLosslessForAnyBytes) {
    const std::string cases[] = {
        "/home/u/plain.txt",
        "/home/u/caf\xc3\xa9",        // valid UTF-8 stays a plain string
        "/home/u/caf\xe9",            // Latin-1 byte
        "/home/u/100%\xff\xfe done",  // '%' beside invalid bytes
        "/home/u/%41",                // looks like an escape but is plain UTF-8
        std::string("\0/x", 3),       // a leading NUL (never a real path) still round-trips
        "/home/u/\xed\xa0\x80",       // encoded surrogate: invalid UTF-8
        "",
    };
    for (const auto& path : cases) {
        const Json j = pathToJson(path);
        const std::string text = j.dump();  // must be dumpable: strict UTF-8 in the output
        EXPECT_EQ(pathFromJson(Json::parse(text), "path"), path) << text;
    }
    EXPECT_EQ(pathToJson("/home/u/caf\xc3\xa9"), Json("/home/u/caf\xc3\xa9"));
    EXPECT_EQ(pathToJson("/a/\xff%"), Json(std::string("\0/a/%FF%25", 10)));
}

TEST(PathText, ComponentsAndRelativePaths) {
    EXPECT_EQ(pathComponents("a//b/"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_TRUE(pathComponents("/").empty());
    EXPECT_EQ(lastComponent("/a/b/"), "b");
    EXPECT_EQ(parentPath("/a/b"), "/a");
    EXPECT_EQ(parentPath("/a"), "/");
    EXPECT_EQ(joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(relativePath("/home/u/x/y", "/home/u"), "x/y");
    EXPECT_EQ(relativePath("/home/u", "/home/u/"), "");
    EXPECT_FALSE(relativePath("/home/user", "/home/u"));
    EXPECT_EQ(relativePath("/etc", "/"), "etc");
    EXPECT_EQ(tildePath("/home/u/Downloads", "/home/u"), "~/Downloads");
    EXPECT_EQ(tildePath("/home/u", "/home/u"), "~");
    EXPECT_EQ(tildePath("/tmp/x", "/home/u"), "/tmp/x");
}

TEST(PathText, TildePathShortensOnlyTheHomeAndWhatLiesInIt) {
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/ana", "/home/ana", "~"},
        {"/home/ana/", "/home/ana", "~"},
        {"/home/ana/f", "/home/ana/", "~/f"},
        {"/home/anabel/f", "/home/ana", "/home/anabel/f"},  // a sibling sharing the home's first letters
        {"/home/ana.old/f", "/home/ana", "/home/ana.old/f"},
        {"/home", "/home/ana", "/home"},
        {"/usr/share", "/", "~/usr/share"},  // a home at the root holds everything
        {"/", "/", "~"},
        {"/home/ana/f", "", "/home/ana/f"},                   // no home known: nothing shortened
        {"/home/ana/caf\xe9/x", "/home/ana", "~/caf\xe9/x"},  // bytes that are not UTF-8 stay as they are
        {"/home/caf\xe9/x", "/home/caf\xe9", "~/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(tildePath(c.path, c.home), c.shown) << c.path << " under " << c.home;
}

TEST(PathText, DisplayTextReplacesInvalidBytes) {
    EXPECT_EQ(displayText("caf\xe9"), QString::fromUtf8("caf\xef\xbf\xbd"));
    EXPECT_TRUE(isValidUtf8("caf\xc3\xa9"));
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));  // overlong "/"
}

TEST(PathText, FolderSetCoversWhatRelativePathDoes) {
    const FolderSet folders({"/home/u/a", "/home/u/b/", "/"});
    const FolderSet home({"/home/u/a", "/home/u/b/"});
    const std::pair<const char*, bool> cases[] = {
        {"/home/u/a", true},   {"/home/u/a/", true}, {"/home/u/a/x/y", true}, {"/home/u/b", true},
        {"/home/u/ab", false}, {"/home/u", false},   {"/home", false},        {"", false},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(home.covers(path), expected) << path;
    EXPECT_TRUE(folders.covers("/etc"));
}

TEST(PathText, StandardizedPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/./b//c/", "/a/b/c"}, {"/a/b/../c", "/a/c"},   {"/", "/"}, {"/..", "/"}, {"/a/../..", "/"},
        {"a/./b/..", "a"},        {"../a/../..", "../.."}, {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(standardizedPath(path), expected) << path;
}

}  // namespace
}  // namespace quillmoor
