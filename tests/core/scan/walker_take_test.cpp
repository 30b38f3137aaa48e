// SPDX-License-Identifier: GPL-3.0-or-later
// What a scan offers under the shipped rules is what a clean of it takes: sockets, pipes and mounts
// are never offered, and the bytes offered are the bytes du sees go.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/rules/rule_book.h"
#include "platform/file_ops.h"
#include "scan_test_support.h"
#include "test_support/ci.h"
#include "test_support/listening_socket.h"
#include "test_support/private_mounts.h"
#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

using platform::HoldCause;

// The shipped rules for caches and one moved whole; a leftover's filter is the session's to apply.
Walker shippedWalker(const std::string& home) {
    const RuleBook book = RuleBook::bundled();
    std::vector<Rule> rules;
    for (const char* id : {"userCaches", "appCaches", "mavenRepository"}) rules.push_back(*book.rule(id));
    Walker walker = makeWalker(home, std::move(rules));
    walker.jobLimit = 1;
    return walker;
}

const Hit* hitAt(const std::vector<Hit>& hits, const std::string& path) {
    const auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.path == path; });
    return it == hits.end() ? nullptr : &*it;
}

TEST(WalkerTake, OffersWhatACleanTakesAndNothingItSkips) {
    TempDir home;
    home.write(".cache/someapp/data.bin", std::string(300000, 'd'));
    home.write(".cache/mixed/keep/data.bin", std::string(20000, 'm'));
    home.write(".cache/mixed/run/.keep", "");
    home.write(".cache/at-spi/.keep", "");
    home.write(".var/app/org.example.App/cache/.keep", "");
    home.write(".m2/repository/org/lib.jar", std::string(9000, 'j'));
    ASSERT_EQ(::mkfifo((home / ".var/app/org.example.App/cache/fifo").c_str(), 0600), 0);
    for (const char* keep : {".cache/mixed/run/.keep", ".cache/at-spi/.keep", ".var/app/org.example.App/cache/.keep"})
        ASSERT_EQ(::unlink((home / keep).c_str()), 0);
    const ListeningSocket bus(home / ".cache/at-spi/bus");
    const ListeningSocket appSocket(home / ".var/app/org.example.App/cache/sock");
    const ListeningSocket mixedSocket(home / ".cache/mixed/run/sock");
    const ListeningSocket repositorySocket(home / ".m2/repository/org/daemon");
    ASSERT_TRUE(bus.listening() && appSocket.listening() && mixedSocket.listening() && repositorySocket.listening());

    const auto hits = runScan(shippedWalker(home.path())).hits();
    const struct {
        const char* path;
        HoldCause cause;
        std::int64_t specials;
    } cases[] = {
        {".cache/someapp", HoldCause::none, 0},    {".cache/at-spi", HoldCause::special, 1},
        {".cache/mixed", HoldCause::special, 1},   {".var/app/org.example.App/cache", HoldCause::special, 2},
        {".m2/repository", HoldCause::special, 1},  // moved whole: all or nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Hit* hit = hitAt(hits, home / c.path);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->bytes, duBytes(home / c.path));
        EXPECT_EQ(hit->hold.cause, c.cause);
        EXPECT_EQ(hit->hold.specials, c.specials);
        const std::int64_t offered = hit->bytes - hit->unremovableBytes;
        if (std::string(c.path) == ".m2/repository") {
            EXPECT_EQ(offered, 0);
            continue;
        }
        // The delete takes exactly what was offered, and leaves the socket or pipe where it is.
        const std::int64_t before = duBytes(home.path());
        platform::removeItem(home / c.path, {});
        EXPECT_EQ(before - duBytes(home.path()), offered);
    }
    struct stat st {};
    EXPECT_EQ(::lstat((home / ".cache/at-spi/bus").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

// Removes the mount at `at` when it goes, before the folder holding it does.
struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
};

TEST(WalkerTake, AFileSystemMountedInACacheIsNeverOffered) {
    QUILLMOOR_WITH_PRIVATE_MOUNTS();
    TempDir home;
    home.write(".cache/x/.keep", "");
    const Unmount unmount{home / ".cache/x"};
    ASSERT_EQ(::mount("tmpfs", (home / ".cache/x").c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    home.write(".cache/x/file", "on the mounted file system");

    const auto hits = runScan(shippedWalker(home.path())).hits();
    const Hit* hit = hitAt(hits, home / ".cache/x");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->hold.cause, HoldCause::mount);
    EXPECT_EQ(hit->unremovableBytes, hit->bytes);

    const auto refused = platform::removeItem(home / ".cache/x", {});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->description, "Another file system is mounted here");
}

}  // namespace
}  // namespace quillmoor::test
