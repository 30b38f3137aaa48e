// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/duplicates.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "platform/quiet_file.h"
#include "platform/user_dirs.h"
#include "test_support/ci.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Content that differs between seeds everywhere, so a file's edges and middle can be varied one at
// a time.
std::string pattern(std::int64_t size, unsigned seed) {
    std::string data(static_cast<std::size_t>(size), '\0');
    // Unsigned arithmetic wraps modulo 2^32, and the odd multiplier keeps different seeds on
    // different starting states. The size plays no part, so two calls with one seed share their
    // common prefix.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& c : data) {
        state = state * 1664525u + 1013904223u;
        // The high byte is taken because the low bits of a linear congruential generator repeat
        // after short periods.
        c = static_cast<char>(state >> 24);
    }
    return data;
}

// Works on its own copy, so the caller's string keeps its content and the result has the same
// length. The index is not checked and must lie in 0 to size - 1. The result differs from the
// input only if the byte there was not already the given value.
std::string withByte(std::string data, std::int64_t at, char value) {
    data[static_cast<std::size_t>(at)] = value;
    return data;
}

// Computes the expected ids and edge hashes straight from the bytes in memory, independently of
// the code under test. The result is 64 lower-case digits with the high half of each byte first,
// so 0x3a becomes "3a".
std::string sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0xF]);
    }
    return hex;
}

// A home folder with the six user folders, filled by the tests.
class Home {
public:
    Home() {
        for (const char* folder : {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"})
            dir.mkdir(folder);
    }
    // Takes a path relative to home. Writing to a path already in use replaces the content, which
    // the tests rely on to restore a changed file.
    std::string put(const std::string& relative, const std::string& content) const {
        return dir.write(relative, content);
    }
    std::string path(const std::string& relative) const { return dir / relative; }
    const std::string& home() const { return dir.path(); }

    // Builds a search over the places found in this home. Tests with small files pass a lower
    // floor, and those that compare threading pass an explicit thread count.
    Duplicates::SearchOptions options(std::int64_t floor = Duplicates::minBytes, int threads = 0) const {
        Duplicates::SearchOptions o;
        // The empty map names no user folders, so the places come from the default folder names
        // that the constructor created.
        o.places = Duplicates::places(home(), {});
        for (const auto& place : o.places) o.roots.push_back(place.path);
        o.minBytes = floor;
        o.threads = threads;
        return o;
    }

    TempDir dir;
};

// Searches with neither a progress nor a cancel callback, for tests that look at the result alone.
std::vector<DuplicateGroup> run(const Duplicates::SearchOptions& options) {
    return Duplicates::search(options, nullptr, nullptr);
}

// The sets as sorted path lists, relative to home, for comparing with what a test expects.
std::set<std::vector<std::string>> shape(const std::vector<DuplicateGroup>& groups, const std::string& home) {
    // The outer set forgets the order of the groups, so tests that care about order check it
    // separately.
    std::set<std::vector<std::string>> result;
    for (const auto& g : groups) {
        std::vector<std::string> paths;
        // Cuts home and the slash after it, so "/tmp/h/Music/a.bin" with home "/tmp/h" becomes
        // "Music/a.bin". Each path must start with home spelled exactly this way.
        for (const auto& f : g.files) paths.push_back(f.path.substr(home.size() + 1));
        std::sort(paths.begin(), paths.end());
        result.insert(paths);
    }
    return result;
}

TEST(DuplicatesSearch, FindsExactlyTheIdenticalFilesAndNothingElse) {
    Home h;
    const auto floor = Duplicates::minBytes;
    const std::string triple = pattern(1'500'000, 1);
    h.put("Downloads/photo.jpg", triple);
    h.put("Pictures/photo.jpg", triple);
    h.put("Documents/photo copy.jpg", triple);
    // At the floor and one byte either side.
    for (std::int64_t size : {floor - 1, floor, floor + 1}) {
        // The seeds come out as 2, 3 and 4, so the three sizes also differ in content. The pair
        // one byte below the floor must be absent from the expected sets.
        const std::string data = pattern(size, 2 + static_cast<unsigned>(size - floor + 1));
        h.put("Music/size" + std::to_string(size) + ".bin", data);
        h.put("Desktop/size" + std::to_string(size) + ".bin", data);
    }
    // Equal sizes with a different first byte, a different last byte, a different middle.
    const std::string base = pattern(1'200'000, 9);
    h.put("Documents/first-a.bin", base);
    // Flipping the lowest bit guarantees a different byte whatever the pattern holds there. The
    // three base contents differ in length by one byte each, so every pair is judged on its own
    // and not mixed with the others.
    h.put("Documents/first-b.bin", withByte(base, 0, static_cast<char>(base[0] ^ 1)));
    const std::string base2 = pattern(1'200'001, 10);
    h.put("Documents/last-a.bin", base2);
    // Index 1'200'000 is the last byte of a file that is 1'200'001 bytes long.
    h.put("Documents/last-b.bin", withByte(base2, 1'200'000, static_cast<char>(base2.back() ^ 1)));
    const std::string base3 = pattern(1'200'002, 11);
    h.put("Documents/middle-a.bin", base3);
    // Byte 600'000 lies far from both 64 KiB edges, so these two files have equal edge hashes and
    // only reading the whole content tells them apart.
    h.put("Documents/middle-b.bin", withByte(base3, 600'000, static_cast<char>(base3[600'000] ^ 1)));
    // Hidden items, package contents and what lies behind links never count.
    const std::string hidden = pattern(1'100'000, 12);
    h.put("Documents/.hidden.bin", hidden);
    h.put("Documents/.cache/hidden.bin", hidden);
    h.put("Documents/Tool.app/Contents/hidden.bin", hidden);
    // One ordinary copy of the hidden content. If any of the three items above were counted, it
    // would form a set with this file and show up as an unexpected group.
    h.put("Pictures/visible.bin", hidden);
    // Following this link, or the folder link below it, would add further paths to the photo set.
    fs::create_symlink(h.path("Pictures/photo.jpg"), h.path("Music/link.jpg"));
    fs::create_directory_symlink(h.path("Pictures"), h.path("Music/linked-folder"));
    // A pipe with a film's name. Opening one for reading normally blocks until a writer appears,
    // so a search that tried to read it could hang.
    ASSERT_EQ(::mkfifo(h.path("Videos/movie.mp4").c_str(), 0644), 0);
    // A name that is not UTF-8 is listed by its bytes.
    const std::string odd = pattern(1'300'000, 13);
    h.put("Videos/clip\xff\xfe.mov", odd);
    h.put("Music/clip.mov", odd);

    const auto groups = run(h.options());
    const std::set<std::vector<std::string>> expected{
        {"Documents/photo copy.jpg", "Downloads/photo.jpg", "Pictures/photo.jpg"},
        {"Desktop/size1000000.bin", "Music/size1000000.bin"},
        {"Desktop/size1000001.bin", "Music/size1000001.bin"},
        {"Music/clip.mov", "Videos/clip\xff\xfe.mov"},
    };
    EXPECT_EQ(shape(groups, h.home()), expected);

    // The photo set is the only one with three files, which makes its size enough to find it.
    const auto photo = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.files.size() == 3; });
    ASSERT_NE(photo, groups.end());
    EXPECT_EQ(photo->id, sha256Hex(triple));
    // Downloads ranks behind the other two folders. Documents and Pictures rank alike, and there
    // "photo copy.jpg" loses because its name marks it as a copy.
    EXPECT_EQ(photo->keep, h.path("Pictures/photo.jpg"));
    EXPECT_EQ(photo->files.front().path, photo->keep);
    EXPECT_EQ(photo->files[1].path, h.path("Documents/photo copy.jpg"));
    EXPECT_EQ(photo->bytes(), 1'500'000);
    // Two of the three copies can go. The check is a lower bound because the space a file occupies
    // may be rounded up to whole blocks.
    EXPECT_GE(photo->reclaimable(), 2 * 1'500'000);
    // Groups come with the most reclaimable space first, and equal amounts are ordered by id. The
    // strict comparison on ids also shows that no id occurs twice in such a tie.
    for (std::size_t i = 1; i < groups.size(); ++i) {
        EXPECT_TRUE(groups[i - 1].reclaimable() > groups[i].reclaimable() ||
                    (groups[i - 1].reclaimable() == groups[i].reclaimable() && groups[i - 1].id < groups[i].id));
    }
}

TEST(DuplicatesSearch, HardLinksAreListedOnceAndFreeNothing) {
    Home h;
    const std::string data = pattern(2'000'000, 20);
    const auto original = h.put("Documents/a.bin", data);
    fs::create_hard_link(original, h.path("Music/a-link.bin"));
    // Two names of one inode are a single file, so there is nothing to pair it with.
    EXPECT_TRUE(run(h.options()).empty());

    h.put("Pictures/b.bin", data);
    const auto groups = run(h.options());
    ASSERT_EQ(groups.size(), 1u);
    // Three names now carry the content but only two inodes, so one of the two linked names is
    // listed next to b.bin.
    ASSERT_EQ(groups[0].files.size(), 2u);
    for (const auto& file : groups[0].files) {
        if (file.path == h.path("Pictures/b.bin")) {
            EXPECT_GT(file.reclaimable, 0);
        } else {
            EXPECT_EQ(file.reclaimable, 0) << file.path;  // its other name keeps the data alive
        }
    }
    // Both names of a linked file would keep its data alive: a set of two linked copies frees nothing.
    fs::remove(h.path("Pictures/b.bin"));
    // Home now holds four names over two inodes, each inode with two names. Both inodes are
    // listed, yet deleting either listed name leaves its data in place.
    const std::string other = h.put("Downloads/c.bin", data);
    fs::create_hard_link(other, h.path("Desktop/c-link.bin"));
    const auto linked = run(h.options());
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].reclaimable(), 0);
}

TEST(DuplicatesSearch, SmallFilesAreHashedWholeOnce) {
    Home h;
    const std::string data = pattern(100'000, 30);
    h.put("Documents/one.txt", data);
    h.put("Music/two.txt", data);
    // Same size as the other two and different in one byte, so size alone would wrongly group it
    // with them.
    h.put("Music/other.txt", withByte(data, 50'000, 'x'));
    const auto groups = run(h.options(1000));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].id, sha256Hex(data));
    // At 100'000 bytes the file is below 128 KiB, so its edges cover all of it and the edge hash
    // already equals the full hash. That is why no second read is needed for the id.
    EXPECT_EQ(Duplicates::edgeHash(h.path("Music/two.txt"), 100'000), sha256Hex(data));
    // A length that does not match the file gives no hash, which is how a file resized after
    // listing is noticed.
    EXPECT_EQ(Duplicates::edgeHash(h.path("Music/two.txt"), 99'999), std::nullopt);
    // Above 128 KiB the edge hash is the first and last 64 KiB.
    const std::string big = pattern(300'000, 31);
    h.put("Documents/big.bin", big);
    // Two blocks of 65'536 bytes are hashed and the 168'928 bytes between them are left unread.
    EXPECT_EQ(Duplicates::edgeHash(h.path("Documents/big.bin"), 300'000),
              sha256Hex(big.substr(0, 65'536) + big.substr(300'000 - 65'536)));
}

TEST(DuplicatesList, ExcludedFoldersCompareWholeComponents) {
    TempDir dir;
    const std::string data = pattern(1'000, 40);
    for (const char* path : {"a/b/x.bin", "a/b/c/x.bin", "a/bc/x.bin", "a/x.bin"}) dir.write(path, data);
    std::vector<std::string> listed;
    // The excluded folder is given with a trailing slash and takes its whole subtree with it.
    // "a/bc" begins with the same characters as "a/b" but is another component, so it stays.
    for (const auto& c : Duplicates::list({dir.path()}, {dir / "a/b/"}, 1, nullptr, nullptr)) {
        listed.push_back(c.path.substr(dir.path().size() + 1));
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"a/bc/x.bin", "a/x.bin"}));
}

TEST(DuplicatesList, RootsAreSpelledAsGivenAndBadRootsAreSkipped) {
    TempDir dir;
    const auto file = dir.write("real/Pictures/x.bin", pattern(2'000, 41));
    // A root that is itself a link to a folder is followed, unlike links met inside a root. The
    // paths found keep the link's spelling, without the trailing slash.
    fs::create_directory_symlink(dir / "real/Pictures", dir / "Pictures");
    // A link to itself can't be resolved. It is reported as not being a folder, not as missing,
    // since the link does exist.
    fs::create_symlink(dir / "loop", dir / "loop");
    std::vector<std::int64_t> counts;
    std::vector<Duplicates::LeftOut> leftOut;
    const auto listed = Duplicates::list(
        {dir / "Pictures/", file, dir / "loop", dir / "missing"}, {}, 1, nullptr,
        [&](std::int64_t n) { counts.push_back(n); }, &leftOut);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, dir / "Pictures/x.bin");
    EXPECT_EQ(listed[0].bytes, 2'000);
    // The one file found leads to one call of the counter, with the running total 1.
    EXPECT_EQ(counts, std::vector<std::int64_t>{1});
    using enum Duplicates::LeftOutReason;
    // The order follows the order of the roots, and the good root does not appear.
    EXPECT_EQ(leftOut, (std::vector<Duplicates::LeftOut>{
                           {file, notFolder}, {dir / "loop", notFolder}, {dir / "missing", missing}}));
}

TEST(DuplicatesSearch, FoldersThatCannotBeOpenedAreLeftOutWithTheirReasonAndTheRestIsSearched) {
    // Root opens every folder: as root the case runs in a copy of this program as an ordinary user.
    if (const auto status = test::rerunAsNobody()) {
        // The copy has done the real work, so the parent passes on its exit status and stops here.
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root opens every folder, and there is no user nobody");
    Home h;
    const std::string data = pattern(1'100'000, 97);
    h.put("Documents/a.bin", data);
    h.put("Pictures/a.bin", data);
    h.put("Downloads/a.bin", data);
    h.put("Pictures/Private/a.bin", data);
    // Sits beside the closed folders to show that the walk goes on to later roots and their
    // subfolders.
    h.put("Music/Open/a.bin", data);
    ::chmod(h.path("Downloads").c_str(), 0);
    ::chmod(h.path("Pictures/Private").c_str(), 0);
    std::vector<Duplicates::LeftOut> leftOut;
    // Downloads is closed as a root and Pictures/Private as a subfolder of an open root. Both
    // modes are restored before the checks, so no failed check can leave a folder behind that
    // cannot be opened.
    const auto groups = Duplicates::search(h.options(), nullptr, nullptr, &leftOut);
    ::chmod(h.path("Downloads").c_str(), 0700);
    ::chmod(h.path("Pictures/Private").c_str(), 0700);

    EXPECT_EQ(shape(groups, h.home()),
              (std::set<std::vector<std::string>>{{"Documents/a.bin", "Music/Open/a.bin", "Pictures/a.bin"}}));
    // Sorted here so that the test does not depend on the order in which folders are visited.
    std::sort(leftOut.begin(), leftOut.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    using enum Duplicates::LeftOutReason;
    EXPECT_EQ(leftOut, (std::vector<Duplicates::LeftOut>{{h.path("Downloads"), noPermission},
                                                         {h.path("Pictures/Private"), noPermission}}));
}

TEST(DuplicatesSearch, CancellingWhileListingOrHashingReturnsNothing) {
    Home h;
    for (int i = 0; i < 6; ++i) {
        const std::string data = pattern(1'100'000 + i, 50 + static_cast<unsigned>(i));
        h.put("Documents/a" + std::to_string(i) + ".bin", data);
        h.put("Music/a" + std::to_string(i) + ".bin", data);
    }
    int calls = 0;
    // The first three calls answer no and every later one answers yes. A cancelled search must
    // give an empty result, not the sets found so far.
    EXPECT_TRUE(Duplicates::search(h.options(), nullptr, [&] { return ++calls > 3; }).empty());

    bool hashing = false;
    bool cancelledDuringHashing = false;
    const auto groups = Duplicates::search(
        h.options(),
        [&](const Duplicates::Progress& p) {
            // A count of files to compare above zero marks the end of listing, and from then on
            // the cancel callback answers yes.
            if (p.comparing > 0) hashing = true;
        },
        [&] {
            if (hashing) cancelledDuringHashing = true;
            return hashing;
        });
    // Proves that cancel was asked again after comparing began. Without this the empty result
    // alone would not show at which stage the search stopped.
    EXPECT_TRUE(cancelledDuringHashing);
    EXPECT_TRUE(groups.empty());
}

TEST(DuplicatesSearch, ProgressAndCancelStayOnTheCallingThread) {
    Home h;
    for (int i = 0; i < 8; ++i) {
        const std::string data = pattern(1'000'000 + 200'000 * i, 60 + static_cast<unsigned>(i));
        h.put("Documents/a" + std::to_string(i) + ".bin", data);
        h.put("Pictures/a" + std::to_string(i) + ".bin", data);
        // Offset 500'000 is outside the edges at every size used here, from 1'000'000 to 2'400'000
        // bytes. The third file therefore stays a candidate until its whole content is read.
        h.put("Music/a" + std::to_string(i) + ".bin", withByte(data, 500'000, 'q'));
    }
    const auto caller = std::this_thread::get_id();
    std::vector<Duplicates::Progress> seen;
    // This flag and the vector above are written without a lock, which is sound only as long as
    // both callbacks run on the calling thread.
    bool foreign = false;
    const auto groups = Duplicates::search(
        h.options(Duplicates::minBytes, 4),
        [&](const Duplicates::Progress& p) {
            foreign |= std::this_thread::get_id() != caller;
            seen.push_back(p);
        },
        [&] {
            foreign |= std::this_thread::get_id() != caller;
            return false;
        });
    EXPECT_FALSE(foreign);
    EXPECT_EQ(groups.size(), 8u);
    ASSERT_FALSE(seen.empty());
    // Eight contents with three files each make 24, and the files that turn out different count as
    // compared too.
    EXPECT_EQ(seen.back(), (Duplicates::Progress{24, 24, 24}));
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].compared, seen[i].compared);
}

TEST(DuplicatesSearch, ParallelResultEqualsOneThreadResult) {
    Home h;
    const char* folders[] = {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"};
    // 12 contents in 4 sizes, each written 5 times: twice as is, twice with another middle, once with
    // another last byte.
    for (int i = 0; i < 60; ++i) {
        const int seed = i % 12;
        // The sizes are 1'000'000, 1'070'000, 1'140'000 and 1'210'000 bytes. Three seeds share
        // each size, so equal length alone proves nothing.
        const std::int64_t size = 1'000'000 + (seed % 4) * 70'000;
        const std::string data = pattern(size, 100 + static_cast<unsigned>(seed));
        // Indexes 0 to 11 give variant 0, 12 to 23 variant 1 and 24 to 35 variant 2, then 36 to 59
        // repeat variants 0 and 1.
        const int variant = (i / 12) % 3;
        const std::string content = variant == 0   ? data
                                    : variant == 1 ? withByte(data, size / 2, 'm')
                                                   : withByte(data, size - 1, 'e');
        h.put(std::string(folders[i % 6]) + "/f" + std::to_string(i) + ".bin", content);
    }
    const auto one = run(h.options(Duplicates::minBytes, 1));
    // Each of the 12 contents gives two pairs, the plain one and the one with a changed middle.
    // The changed last byte occurs once per content and has no twin.
    EXPECT_EQ(one.size(), 24u);
    // Repeated because thread timing differs from run to run, while the groups and their order
    // must not.
    for (int round = 0; round < 3; ++round) EXPECT_EQ(run(h.options(Duplicates::minBytes, 8)), one);
}

TEST(DuplicatesSearch, OneReaderInInodeOrderGivesTheSameSets) {
    // Contents in three sizes, some copies differing in the middle or the last byte, and more copies
    // of one content than are read side by side.
    Home h;
    const char* folders[] = {"Desktop", "Documents", "Downloads", "Pictures", "Videos", "Music"};
    for (int i = 0; i < 90; ++i) {
        // Seed 0 gets the first 70 files and also 72, 78 and 84, which makes 73 files of one size:
        // 51 plain, 11 with a changed middle and 11 with a changed last byte.
        const int seed = i < 70 ? 0 : i % 6;
        const std::int64_t size = 1'000'000 + (seed % 3) * 150'000;
        const std::string data = pattern(size, 300 + static_cast<unsigned>(seed));
        const std::string content = i % 7 == 1   ? withByte(data, size / 2, 'm')
                                    : i % 7 == 2 ? withByte(data, size - 1, 'e')
                                                 : data;
        h.put(std::string(folders[i % 6]) + "/g" + std::to_string(i) + ".bin", content);
    }
    const auto one = run(h.options(Duplicates::minBytes, 1));
    // Without this check the comparisons below would also pass if every search found nothing.
    ASSERT_FALSE(one.empty());
    for (const int threads : {1, 3, 8}) {
        auto options = h.options(Duplicates::minBytes, threads);
        // Changes how the files are read, not what is found, so the result must match the plain
        // search for each thread count.
        options.oneReader = true;
        EXPECT_EQ(run(options), one) << threads << " threads, one reader";
    }
}

TEST(DuplicatesSearch, ManyCopiesOfOneContent) {
    // More copies with equal edges than are read side by side: each is hashed on its own.
    Home h;
    const std::string data = pattern(200'000, 75);
    // Byte 100'000 lies between the two 64 KiB edges of a 200'000 byte file, so all 70 files share
    // one edge hash and go on to full hashing together.
    const std::string other = withByte(data, 100'000, 'o');
    // Indexes 3, 13 and so on up to 63 get the other content, which makes 7 files against 63.
    for (int i = 0; i < 70; ++i) h.put("Music/copy" + std::to_string(i) + ".bin", i % 10 == 3 ? other : data);
    const auto groups = run(h.options(1000, 4));
    ASSERT_EQ(groups.size(), 2u);
    // The larger set comes first because dropping 62 copies frees more than dropping 6.
    EXPECT_EQ(groups[0].files.size(), 63u);
    EXPECT_EQ(groups[0].id, sha256Hex(data));
    EXPECT_EQ(groups[1].files.size(), 7u);
    EXPECT_EQ(groups[1].id, sha256Hex(other));
    // The copies share a folder and none has a copy name. The first one was written earliest, is
    // among the shortest and sorts first, so each remaining rule favours it.
    EXPECT_EQ(groups[0].keep, h.path("Music/copy0.bin"));
}

TEST(DuplicatesSearch, HashingLeavesAccessTimesAlone) {
    Home h;
    const std::string data = pattern(1'400'000, 70);
    const auto a = h.put("Documents/a.bin", data);
    const auto b = h.put("Pictures/a.bin", data);
    // An access time older than the modification time would be updated by any ordinary read.
    const timespec times[2] = {{1'000'000, 0}, {UTIME_OMIT, UTIME_OMIT}};
    for (const auto& path : {a, b}) ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // Finding the set proves that the contents were read, without which unchanged access times
    // would mean nothing.
    ASSERT_EQ(run(h.options()).size(), 1u);
    for (const auto& path : {a, b}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_atim.tv_sec, 1'000'000) << path;
    }
}

// Files that change between listing and hashing: the search mutates one copy of a triple (and of a
// small pair) as soon as the listing is done, before any content is read.
struct Change {
    // Becomes the last part of the test's name, so it has to be unique and made of characters
    // GoogleTest accepts there.
    const char* name;
    // Gets the full path of the victim and is called twice, for the large and for the small file,
    // so it must work at both sizes.
    std::function<void(const std::string& path)> apply;
};

class DuplicatesChangedFiles : public ::testing::TestWithParam<Change> {};

TEST_P(DuplicatesChangedFiles, DropOutAndNeverMakeAFalseSet) {
    Home h;
    const std::string big = pattern(1'500'000, 80);
    const std::string small = pattern(100'000, 81);
    // Both victims live in Downloads, and the link change depends on that folder name to find the
    // other copy.
    const auto victimBig = h.put("Downloads/big.bin", big);
    h.put("Pictures/big.bin", big);
    h.put("Documents/big.bin", big);
    const auto victimSmall = h.put("Downloads/small.bin", small);
    h.put("Pictures/small.bin", small);
    bool changed = false;
    const auto groups = Duplicates::search(
        h.options(1000),
        [&](const Duplicates::Progress& p) {
            // Comparing above zero means the sizes and times have been recorded already. The flag
            // keeps later progress calls from applying the change a second time.
            if (p.comparing > 0 && !changed) {
                changed = true;
                GetParam().apply(victimBig);
                GetParam().apply(victimSmall);
            }
        },
        nullptr);
    ASSERT_TRUE(changed);
    // The large triple loses its victim and stays a pair. The small pair is left with one file and
    // is no set any more.
    const std::set<std::vector<std::string>> expected{{"Documents/big.bin", "Pictures/big.bin"}};
    EXPECT_EQ(shape(groups, h.home()), expected);
}

void appendByte(const std::string& path) {
    std::ofstream(path, std::ios::app | std::ios::binary) << 'x';
}

// Runs the test once for each way a file can change between listing and hashing, and names each
// run after its change.
INSTANTIATE_TEST_SUITE_P(
    Changes, DuplicatesChangedFiles,
    ::testing::Values(Change{"vanish", [](const std::string& p) { fs::remove(p); }},
                      Change{"shrink", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1); }},
                      Change{"grow", appendByte},
                      Change{"linkToTwin",
                             [](const std::string& p) {
                                 // Turns "/h/Downloads/big.bin" into "/h/Pictures/big.bin". The
                                 // link then leads to identical content, so a search that followed
                                 // it would report a file that is no longer a copy of its own.
                                 const std::string twin =
                                     p.substr(0, p.find("/Downloads/")) + "/Pictures/" + p.substr(p.rfind('/') + 1);
                                 fs::remove(p);
                                 fs::create_symlink(twin, p);
                             }},
                      Change{"fifo",
                             [](const std::string& p) {
                                 // The path now names a pipe, and opening it for reading in the
                                 // ordinary way would wait for a writer.
                                 fs::remove(p);
                                 ::mkfifo(p.c_str(), 0644);
                             }},
                      Change{"rewrittenSameSize",
                             [](const std::string& p) {
                                 // Same length, same modification time: only the change time tells.
                                 struct stat before {};
                                 ::stat(p.c_str(), &before);
                                 const int fd = ::open(p.c_str(), O_WRONLY);
                                 // Offset 70'000 exists in both victims. It is past the first 64
                                 // KiB, so in the large file the edges do not show the change.
                                 const char byte = 'z';
                                 (void)::pwrite(fd, &byte, 1, 70'000);
                                 ::close(fd);
                                 // Puts back the times read before the write. The change time
                                 // can't be set this way, and both the write and this call move it
                                 // forward.
                                 const timespec times[2] = {before.st_atim, before.st_mtim};
                                 ::utimensat(AT_FDCWD, p.c_str(), times, 0);
                             }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(DuplicatesSearch, UnreadableFilesDropOut) {
    // Root reads every file: as root the case runs in a copy of this program as an ordinary user.
    if (const auto status = test::rerunAsNobody()) {
        EXPECT_EQ(*status, 0);
        return;
    }
    if (::geteuid() == 0) QUILLMOOR_SKIP_OUTSIDE_CI("root reads every file, and there is no user nobody");
    Home h;
    const std::string data = pattern(1'100'000, 90);
    // Its folder stays open, so the file can still be listed with its size. It drops out when its
    // content can't be opened.
    const auto locked = h.put("Downloads/a.bin", data);
    h.put("Pictures/a.bin", data);
    h.put("Documents/a.bin", data);
    ::chmod(locked.c_str(), 0);
    EXPECT_EQ(shape(run(h.options()), h.home()),
              (std::set<std::vector<std::string>>{{"Documents/a.bin", "Pictures/a.bin"}}));
}

TEST(DuplicateFile, IsUnchangedOnlyWhileItIsTheFileFound) {
    Home h;
    const std::string data = pattern(1'100'000, 91);
    h.put("Documents/a.bin", data);
    h.put("Pictures/a.bin", data);
    // Searches again for a fresh record of the file as it is now. It needs both copies to be equal
    // at that moment, so each step below first restores the content it changed.
    const auto find = [&] {
        const auto groups = run(h.options());
        EXPECT_EQ(groups.size(), 1u);
        return groups.empty() ? DuplicateFile{} : groups[0].files[0];
    };
    DuplicateFile file = find();
    EXPECT_TRUE(file.isUnchanged());
    EXPECT_EQ(file.pick().name, "a.bin");
    EXPECT_EQ(file.pick().bytes, 1'100'000);
    EXPECT_FALSE(file.pick().isDirectory);

    // Rewritten in place with the same length and modification time: only the change time tells.
    struct stat st {};
    ::stat(file.path.c_str(), &st);
    {
        const int fd = ::open(file.path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "z", 1, 600'000), 1);
        ::close(fd);
        const timespec same[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, file.path.c_str(), same, 0);
    }
    EXPECT_FALSE(file.isUnchanged());
    // Restores the content so that the pair exists again for the next search.
    h.put(file.path.substr(h.home().size() + 1), data);
    file = find();

    // A modification time moved by a second or more.
    ::stat(file.path.c_str(), &st);
    // Keeps the access time and moves the modification time on by exactly one second, with the
    // content untouched.
    timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ::utimensat(AT_FDCWD, file.path.c_str(), times, 0);
    EXPECT_FALSE(file.isUnchanged());

    file = find();
    // One byte longer than the recorded size.
    h.put(file.path.substr(h.home().size() + 1), data + "x");
    EXPECT_FALSE(file.isUnchanged());

    h.put(file.path.substr(h.home().size() + 1), data);
    file = find();
    fs::remove(file.path);
    // Replaces the file with a link to whichever copy was not returned. Length and content behind
    // the path are the same as before, but the path no longer holds the file that was found.
    fs::create_symlink(h.path("Documents/a.bin") == file.path ? h.path("Pictures/a.bin") : h.path("Documents/a.bin"),
                       file.path);
    EXPECT_FALSE(file.isUnchanged());
}

TEST(DuplicatesKeep, CopyNames) {
    // The flag is the expected answer. The mark has to follow a space and end the name before its
    // last extension, so "report copy.tar.gz" is no copy name because the part before ".gz" ends
    // in ".tar".
    const std::pair<const char*, bool> cases[] = {
        {"report.pdf", false},
        {"report copy.pdf", true},
        {"report copy 2.pdf", true},
        {"report (1).pdf", true},
        {"report (copy).pdf", true},
        {"report (another copy).pdf", true},
        {"report (3rd copy).pdf", true},
        {"report (11th copy).pdf", true},
        {"report (21st copy)", true},
        {"report copy", true},
        {"copy.pdf", false},
        {"report copy.tar.gz", false},
        {"report (x).pdf", false},
        {"report (copy) final.pdf", false},
        {"report(1).pdf", false},
        {"report copy2.pdf", false},
        {"report ().pdf", false},
        {"report (th copy).pdf", false},
    };
    for (const auto& [name, copy] : cases) EXPECT_EQ(Duplicates::isCopyName(name), copy) << name;
}

TEST(DuplicatesKeep, SuggestsByPlaceCopyNameBirthLengthAndPath) {
    const std::string home = "/home/u";
    const std::vector<Duplicates::Place> places{{"/home/u/Pictures", Duplicates::PlaceKind::media},
                                                {"/home/u/Downloads", Duplicates::PlaceKind::downloads},
                                                {"/home/u/Desktop", Duplicates::PlaceKind::other}};
    // Sets just the path and the birth time, in seconds from the reference date, so a smaller
    // number means an older file.
    const auto file = [](std::string path, double created) {
        DuplicateFile f;
        f.path = std::move(path);
        f.created = Date::fromReference(created);
        return f;
    };
    struct Case {
        const char* why;
        std::vector<DuplicateFile> files;
        std::string keep;
    };
    // The rules apply in the order of the test's name, and a later one decides only when the
    // earlier ones tie. In the accent row both names take 6 bytes, but "\xc3\xa9.pdf" has 5
    // characters against 6. Counting bytes would tie and path order would pick ab.pdf.
    const Case cases[] = {
        {"pictures over downloads",
         {file("/home/u/Downloads/a.jpg", 1), file("/home/u/Pictures/a.jpg", 9)},
         "/home/u/Pictures/a.jpg"},
        {"desktop over downloads",
         {file("/home/u/Downloads/a.jpg", 1), file("/home/u/Desktop/a.jpg", 9)},
         "/home/u/Desktop/a.jpg"},
        {"original over copies even when newer",
         {file("/home/u/Desktop/a copy.pdf", 1), file("/home/u/Desktop/a (2).pdf", 2),
          file("/home/u/Desktop/a (copy).pdf", 3), file("/home/u/Desktop/a.pdf", 9)},
         "/home/u/Desktop/a.pdf"},
        {"earlier birth",
         {file("/home/u/Desktop/b.pdf", 5), file("/home/u/Desktop/a.pdf", 6)},
         "/home/u/Desktop/b.pdf"},
        {"shorter path",
         {file("/home/u/Desktop/aa.pdf", 5), file("/home/u/Desktop/b.pdf", 5)},
         "/home/u/Desktop/b.pdf"},
        {"characters, not bytes",
         {file("/home/u/Desktop/ab.pdf", 5), file("/home/u/Desktop/\xc3\xa9.pdf", 5)},
         "/home/u/Desktop/\xc3\xa9.pdf"},
        {"path order", {file("/home/u/Desktop/b.pdf", 5), file("/home/u/Desktop/a.pdf", 5)}, "/home/u/Desktop/a.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(Duplicates::suggestKeep(c.files, places), c.keep) << c.why;
}

TEST(DuplicatesKeep, PlacesFollowTheUserFoldersAndNeverTheWholeHome) {
    TempDir dir;
    const std::string home = dir.path();
    dir.mkdir("Desktop");
    dir.mkdir("Documents");
    dir.mkdir("Bilder");
    dir.mkdir("Documents/Downloads");
    dir.mkdir("Movies");
    // There is no entry for videos. With no "Videos" folder either, the existing "Movies" folder
    // is used in its place.
    const std::map<std::string, std::string> userDirs{
        {"DESKTOP", home},  // the home itself: falls back to "Desktop"
        {"DOCUMENTS", home + "/Documents"},
        {"DOWNLOAD", home + "/Documents/Downloads"},  // a user folder inside another
        {"PICTURES", home + "/Bilder"},               // localised
        {"MUSIC", "/"},                               // holds home: no "Music" folder either, so left out
    };
    const auto places = Duplicates::places(home, userDirs);
    const std::vector<Duplicates::Place> expected{
        {home + "/Desktop", Duplicates::PlaceKind::other},
        {home + "/Documents", Duplicates::PlaceKind::media},
        {home + "/Documents/Downloads", Duplicates::PlaceKind::downloads},
        {home + "/Bilder", Duplicates::PlaceKind::media},
        {home + "/Movies", Duplicates::PlaceKind::media},
    };
    EXPECT_EQ(places, expected);
    EXPECT_EQ(Duplicates::placeRank(home + "/Bilder/x.jpg", places), 0);
    // This home uses Bilder for pictures, so a folder named Pictures is no place and gets the
    // middle rank.
    EXPECT_EQ(Duplicates::placeRank(home + "/Pictures/x.jpg", places), 1);
    // The innermost place decides. The file is also inside Documents, which alone would give it
    // rank 0.
    EXPECT_EQ(Duplicates::placeRank(home + "/Documents/Downloads/x.jpg", places), 2);
    EXPECT_EQ(Duplicates::placeRank(home + "/Documents/x.jpg", places), 0);
    // A place's own path is not inside that place, so it gets the middle rank.
    EXPECT_EQ(Duplicates::placeRank(home + "/Documents", places), 1);
    EXPECT_EQ(Duplicates::placeRank(home + "/x.jpg", places), 1);
    EXPECT_EQ(Duplicates::placeRank("/elsewhere/x.jpg", places), 1);
}

TEST(UserDirs, ReadsOnlyHomeAndAbsoluteEntriesWithoutAShell) {
    // Covers entries that must be dropped: a command substitution, a value without quotes and a
    // relative path. The documents line has extra spaces, escaped quotes and a carriage return,
    // and is still accepted.
    const std::string text =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
        "XDG_PICTURES_DIR=\"/data/Bilder/\"\n"
        "XDG_MUSIC_DIR=\"$(rm -rf ~)/Music\"\n"
        "XDG_VIDEOS_DIR=$HOME/Videos\n"
        "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\" \r\n"
        "XDG_TEMPLATES_DIR=\"relative\"\n";
    // Trailing slashes are removed, so "$HOME/" becomes the home itself. The parser keeps that
    // entry, and it is the choice of places that refuses to search the whole home.
    const std::map<std::string, std::string> expected{
        {"DESKTOP", "/home/u/Schreibtisch"},
        {"DOWNLOAD", "/home/u"},
        {"PICTURES", "/data/Bilder"},
        {"DOCUMENTS", "/home/u/My \"Docs\""},
    };
    EXPECT_EQ(platform::parseUserDirs(text, "/home/u"), expected);
}

TEST(DuplicatesFind, SearchesTheLocalisedUserFolders) {
    TempDir home;
    TempDir config;
    // The literal is split after \xa9 because the following "c" is a hex digit and would otherwise
    // be read as part of the escape.
    config.write("user-dirs.dirs",
                 "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9"
                 "chargements\"\n");
    const std::string data = pattern(1'000'500, 95);
    home.write(
        "T\xc3\xa9l\xc3\xa9"
        "chargements/a.bin",
        data);
    home.write("Bilder/a.bin", data);
    home.write("Pictures/a.bin", data);  // not a user folder here
    home.write("a.bin", data);           // the home itself is never searched
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied before the variable is changed, since setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    // The user folders are read from the file in the config folder set above. The variable is
    // restored before the checks, because a failing ASSERT leaves the test at once and would carry
    // the setting into later tests.
    const auto groups = Duplicates::find(home.path(), {}, Duplicates::minBytes, nullptr, nullptr).groups;
    // An unset variable and an empty one are different states, so the one found at the start is
    // the one put back.
    if (before) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // Four files hold this content, but only the two in the configured folders may be found.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(groups[0].keep, home / "Bilder/a.bin");
}

TEST(PrivateSize, CountsTheExtentsAFileOwns) {
    TempDir dir;
    const auto dense = dir.write("dense.bin", pattern(1'000'000, 96));
    // A sparse file: 10 MB long, one 4 KiB block of data at its end.
    const auto sparse = dir / "sparse.bin";
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 's');
        // Writes at offset 9'995'904, leaving everything before it as a hole. The fsync that
        // follows makes the file system allocate the block, as delayed allocation may otherwise
        // leave it without an extent on disk.
        ASSERT_EQ(::pwrite(fd, block.data(), block.size(), 10'000'000 - 4096), 4096);
        ::fsync(fd);
        ::close(fd);
    }
    const auto denseSize = platform::privateSize(dense);
    const auto sparseSize = platform::privateSize(sparse);
    if (!denseSize || !sparseSize) QUILLMOOR_SKIP_OUTSIDE_CI("this file system does not map extents");
    EXPECT_GE(*denseSize, 1'000'000);
    // Far below the length of 10'000'000 bytes, so counting the hole would fail. The limit still
    // leaves room for file systems that allocate in units larger than 4 KiB.
    EXPECT_LE(*sparseSize, 64 * 1024);
    fs::create_symlink(dense, dir / "link.bin");
    // A link is not followed to its target, so it has no size of its own to report.
    EXPECT_EQ(platform::privateSize(dir / "link.bin"), std::nullopt);
}

TEST(DuplicateGroup, DerivedValues) {
    // An empty group must give zero and not read a first file that isn't there.
    DuplicateGroup g;
    EXPECT_EQ(g.bytes(), 0);
    EXPECT_EQ(g.reclaimable(), 0);
    g.keep = "/a";
    // The third number in each entry is its reclaimable size. Adding 8 and INT64_MAX would
    // overflow a signed integer, so the total has to stop at INT64_MAX.
    g.files = {DuplicateFile{"/a", 10, 7, {}, {}, 1, {}}, DuplicateFile{"/b", 10, 8, {}, {}, 2, {}},
               DuplicateFile{"/c", 10, INT64_MAX, {}, {}, 3, {}}};
    EXPECT_EQ(g.bytes(), 10);
    EXPECT_EQ(g.reclaimable(), INT64_MAX);
}

}  // namespace
}  // namespace quillmoor
