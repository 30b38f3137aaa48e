// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/documents_breakdown.h"

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using Group = DocumentsBreakdown::Group;
using Row = DocumentsBreakdown::Row;

// The size is taken as given and not summed from the children, so a parent's figure has to include
// theirs, as with .local below: 600 for 550 and 50.
SizeNode node(const std::string& path, std::int64_t bytes, std::vector<SizeNode> children = {}) {
    return SizeNode{path, bytes, std::move(children)};
}

BigFile big(const std::string& path, std::int64_t bytes, FileKind kind) {
    return BigFile{path, bytes, {}, kind};
}

std::vector<Group> groupsOf(const std::vector<Row>& rows) {
    std::vector<Group> out;
    for (const Row& row : rows) out.push_back(row.group);
    return out;
}

TEST(DocumentsRows, OnlyEverythingElseWithoutAnythingToShow) {
    ScanExtras extras;
    extras.tree = node("/h", 0);
    // With no row to claim them, all 500 bytes go to the rest, with a count of 0 and no largest
    // file. Zero bytes give no row at all.
    EXPECT_EQ(DocumentsBreakdown::rows(500, extras, ""),
              (std::vector<Row>{{Group::everythingElse(), 500, 0, std::nullopt, {}}}));
    EXPECT_TRUE(DocumentsBreakdown::rows(0, extras, "").empty());
}

TEST(DocumentsRows, OrderedBySizeWithEqualSizesInRowOrderAndTheRestLast) {
    ScanExtras extras;
    extras.tree = node("/h", 0, {node("/h/.a", 10)});
    const BigFile song = big("/h/Music/s.mp3", 7, FileKind::audio);
    const BigFile letter = big("/h/l.pdf", 7, FileKind::document);
    // Documents and audio hold more bytes than the other kinds but get no row of their own; they
    // are counted in the rest.
    extras.kinds = {{FileKind::video, {1, 10, big("/h/v.mov", 10, FileKind::video)}},
                    {FileKind::archive, {2, 10, std::nullopt}},
                    {FileKind::image, {3, 0, std::nullopt}},  // files but no bytes: no row
                    {FileKind::document, {4, 20, letter}},
                    {FileKind::audio, {5, 30, song}}};
    extras.codeProjects = 10;
    extras.codeProjectCount = 2;
    // Video, archives, code projects and hidden folders have 10 bytes each, so the order among
    // them comes from the tie rule alone. Together they take 40 of the 1000, leaving 960.
    const auto rows = DocumentsBreakdown::rows(1000, extras, "");
    EXPECT_EQ(groupsOf(rows),
              (std::vector<Group>{Group::ofKind(FileKind::video), Group::ofKind(FileKind::archive),
                                  Group::codeProjects(), Group::hiddenFolders(), Group::everythingElse()}));
    EXPECT_EQ(rows.back().bytes, 960);  // the largest row, still last
    // Four documents and five audio files make 9; the three images without bytes are not added.
    EXPECT_EQ(rows.back().count, 9);
    EXPECT_EQ(rows.back().largest, letter);  // equal sizes: document before audio
    // When the own rows reach documents there is no rest.
    EXPECT_EQ(DocumentsBreakdown::rows(40, extras, "").back().group, Group::hiddenFolders());
}

TEST(DocumentsRows, HiddenFoldersCountWhatOtherCategoriesLeaveThem) {
    ScanExtras extras;
    extras.tree = node("/h", 0,
                       {node("/h/Documents", 900), node("/h/.Trash", 800), node("/h/.trash", 5),
                        node("/h/.cache", 700),  // wholly caches
                        node("/h/.local", 600, {node("/h/.local/share", 550), node("/h/.local/bin", 50)}),
                        node("/h/.android", 400, {node("/h/.android/avd", 300)}),  // developer + simulators
                        node("/h/.notes", 30), node("/h/.vim", 20)});
    // .Trash and .cache belong to other categories, and so does all of .android. .local keeps 50
    // of its 600 once share's 550 is taken off. The lower-case .trash is an ordinary hidden folder
    // and counts with its 5.
    const auto rows = DocumentsBreakdown::rows(10'000, extras, ".local/share/Trash");
    // There are no kinds or projects here, so hidden folders come first and only the rest follows.
    const Row& hidden = rows.front();
    ASSERT_EQ(hidden.group, Group::hiddenFolders());
    EXPECT_EQ(hidden.bytes, 50 + 30 + 20 + 5);
    EXPECT_EQ(hidden.count, 4);
    // Four folders count but three are named, largest first; .trash, the smallest, is left out.
    EXPECT_EQ(hidden.names, (std::vector<std::string>{".local", ".notes", ".vim"}));
}

TEST(DocumentsFiles, ListsOnlyTheUsersOwnFilesOfTheRowsKinds) {
    // All sizes are equal, so only path and kind decide. The pairs mark the boundaries: a folder
    // called Library directly under home is skipped, but a file of that name or a Library deeper
    // down is kept; go/pkg is skipped and go/src kept; a hidden file stays while one inside .Trash
    // or .git goes.
    const std::vector<BigFile> top{
        big("/h/Movies/a.mov", 9, FileKind::video),
        big("/h/Library/b.mov", 9, FileKind::video),
        big("/h/Parallels/c.mov", 9, FileKind::video),
        big("/h/.Trash/d.mov", 9, FileKind::video),
        big("/h/Projects/x/.git/e.mov", 9, FileKind::video),
        big("/h/.f.mov", 9, FileKind::video),
        big("/h/Library", 9, FileKind::video),
        big("/h/Projects/Library/g.mov", 9, FileKind::video),
        big("/h/VirtualBox VMs/h.mov", 9, FileKind::video),
        big("/h/go/pkg/i.mov", 9, FileKind::video),
        big("/h/go/src/j.mov", 9, FileKind::video),
        big("/other/k.mov", 9, FileKind::video),
        big("/h/l.pdf", 9, FileKind::document),
        big("/h/m.mp3", 9, FileKind::audio),
    };
    const auto paths = [](const std::vector<BigFile>& files) {
        std::vector<std::string> out;
        for (const auto& f : files) out.push_back(f.path);
        return out;
    };
    // The result keeps the order of `top`.
    const std::vector<std::string> videos{"/h/Movies/a.mov", "/h/.f.mov", "/h/Library", "/h/Projects/Library/g.mov",
                                          "/h/go/src/j.mov"};
    EXPECT_EQ(paths(DocumentsBreakdown::files(Group::ofKind(FileKind::video), top, "/h", "")), videos);
    // A trailing slash on the home folder must not change which files count as inside it.
    EXPECT_EQ(paths(DocumentsBreakdown::files(Group::ofKind(FileKind::video), top, "/h/", "")), videos);
    // The rest lists the kinds without a row of their own, here documents and audio, and leaves
    // the videos out.
    EXPECT_EQ(paths(DocumentsBreakdown::files(Group::everythingElse(), top, "/h", "")),
              (std::vector<std::string>{"/h/l.pdf", "/h/m.mp3"}));
    // These two groups stand for folders, not kinds, so they list no files even though `top` has
    // some inside .git and .Trash.
    EXPECT_TRUE(DocumentsBreakdown::files(Group::codeProjects(), top, "/h", "").empty());
    EXPECT_TRUE(DocumentsBreakdown::files(Group::hiddenFolders(), top, "/h", "").empty());
}

}  // namespace
}  // namespace quillmoor
