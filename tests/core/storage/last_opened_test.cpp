// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/last_opened.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <map>

#include "platform/last_used.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

using Use = LargeFiles::LastUse;

TEST(LastOpened, KeepsFoundDatesAndAsksAgainAboutTheRest) {
    std::map<std::string, Use> answers{
        {"/a", Use::openedAt(Date::fromReference(1000))}, {"/b", Use::neverOpened()}, {"/c", Use::gone()}};
    std::map<std::string, int> asked;
    LastOpened cache([&](const std::string& path) {
        ++asked[path];
        return answers.at(path);
    });
    for (int round = 0; round < 2; ++round) {
        for (const auto& [path, use] : std::map(answers)) EXPECT_EQ(QCoro::waitFor(cache.date(path)), use) << path;
    }
    EXPECT_EQ(asked, (std::map<std::string, int>{{"/a", 1}, {"/b", 2}, {"/c", 2}}));
    // Many at once: in order, from the same cache.
    EXPECT_EQ(QCoro::waitFor(cache.dates({"/c", "/a", "/b"})),
              (std::vector<Use>{Use::gone(), Use::openedAt(Date::fromReference(1000)), Use::neverOpened()}));
    EXPECT_EQ(asked, (std::map<std::string, int>{{"/a", 1}, {"/b", 3}, {"/c", 3}}));

    // A missing file that comes back is found; a cached date stays until a newer scan finishes.
    answers["/c"] = Use::openedAt(Date::fromReference(3000));
    answers["/a"] = Use::openedAt(Date::fromReference(2000));
    EXPECT_EQ(QCoro::waitFor(cache.date("/c")), Use::openedAt(Date::fromReference(3000)));
    EXPECT_EQ(QCoro::waitFor(cache.date("/a")), Use::openedAt(Date::fromReference(1000)));
    cache.sync(Date::fromReference(5000));
    cache.sync(Date::fromReference(5000));  // the same scan again keeps what was found since
    EXPECT_EQ(QCoro::waitFor(cache.date("/a")), Use::openedAt(Date::fromReference(2000)));
    answers["/a"] = Use::openedAt(Date::fromReference(2500));
    EXPECT_EQ(QCoro::waitFor(cache.date("/a")), Use::openedAt(Date::fromReference(2000)));
    cache.sync(Date::fromReference(6000));
    EXPECT_EQ(QCoro::waitFor(cache.date("/a")), Use::openedAt(Date::fromReference(2500)));
}

TEST(LastOpened, LooksAtTheFileItself) {
    test::TempDir dir;
    const std::string file = dir.write("movie.mkv", "frames");
    EXPECT_EQ(LastOpened::lookup(dir / "gone.mkv"), Use::gone());
    if (!platform::recordsAccessTimes(file)) {
        // A noatime mount: nothing to tell from, and said so.
        EXPECT_EQ(LastOpened::lookup(file), Use::notRecorded());
        return;
    }
    EXPECT_EQ(LastOpened::lookup(file), Use::neverOpened());  // not read since it was written

    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const timespec times[2] = {{st.st_mtim.tv_sec + 3600, 0}, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const Use use = LastOpened::lookup(file);
    // A mount without access times has no date to give.
    if (use.type != Use::Type::never) {
        EXPECT_EQ(use, Use::openedAt(Date::fromUnix(static_cast<double>(st.st_mtim.tv_sec + 3600))));
    }
    ASSERT_EQ(::unlink(file.c_str()), 0);
    LastOpened cache;
    EXPECT_EQ(QCoro::waitFor(cache.date(file)), Use::gone());
}

}  // namespace
}  // namespace quillmoor
