// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/scan/size_tree_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "test_support/temp_dir.h"

namespace quillmoor::test {
namespace {

// Reserves real blocks for the file. Sizes here are allocated bytes, so a file merely extended
// with ftruncate would be sparse and add next to nothing to the totals.
void writeAllocated(const std::string& path, std::int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // posix_fallocate returns the error number itself and does not set errno, hence the comparison
    // with 0.
    ASSERT_EQ(::posix_fallocate(fd, 0, size), 0);
    ::close(fd);
}

// Each load gets queues of its own, so no test shares work with another. waitFor runs an event
// loop until the task is done, which lets the tests stay ordinary functions.
SizeNode load(const std::string& path, int depth = 6) {
    return QCoro::waitFor(SizeTreeLoader::subtree(std::make_shared<ScanQueues>(), path, depth, "/nonexistent",
                                                  QualityOfService::userInitiated));
}

// Refusal covers "/System" and what lies below it in any letter case. It goes by whole path
// components, so "/Systematic", which only shares the leading letters, is allowed. The empty node
// still carries the path that was asked for.
TEST(SizeTreeLoader, RefusedPathsGiveTheEmptyNode) {
    for (const std::string path : {"relative/x", "/", "/System", "/system/Library", "/SYSTEM/x"}) {
        EXPECT_TRUE(SizeTreeLoader::refuses(path)) << path;
        EXPECT_EQ(load(path), (SizeNode{path, 0, {}}));
    }
    EXPECT_FALSE(SizeTreeLoader::refuses("/Systematic"));
}

TEST(SizeTreeLoader, TreeStopsAtTheDepthButCountsEverything) {
    TempDir dir;
    std::string deep = dir.path();
    for (int i = 1; i <= 7; ++i) {
        deep += "/d" + std::to_string(i);
        // mkdir takes a path relative to the temporary folder, so its path and the slash after it
        // are cut off: the second round passes "d1/d2".
        dir.mkdir(deep.substr(dir.path().size() + 1));
    }
    writeAllocated(deep + "/big", 2 * 1'048'576);
    // This file adds to the root's total, which is why the root must exceed 2 MiB while the
    // folders below need only reach it. It gets no node of its own: the root is expected to have
    // one child, d1.
    dir.write("small", "x");

    const SizeNode tree = load(dir.path());
    EXPECT_EQ(tree.path, dir.path());
    EXPECT_GT(tree.bytes, 2 * 1'048'576);
    int levels = 0;
    const SizeNode* node = &tree;
    while (!node->children.empty()) {
        ASSERT_EQ(node->children.size(), 1u);
        node = &node->children[0];
        ++levels;
        EXPECT_GE(node->bytes, 2 * 1'048'576);
    }
    EXPECT_EQ(levels, 6);  // d7 lies 7 levels down: counted in its ancestors only
    EXPECT_EQ(node->path, dir.path() + "/d1/d2/d3/d4/d5/d6");
}

TEST(SizeTreeLoader, ACancelledLoadGivesTheEmptyNode) {
    TempDir dir;
    for (int i = 0; i < 20; ++i) dir.write("f" + std::to_string(i) + "/x", "x");
    const SizeNode empty{dir.path(), 0, {}};

    // Here the stop is requested before the load is even created, so the token is already stopped
    // when subtree receives it.
    std::stop_source before;
    before.request_stop();
    EXPECT_EQ(QCoro::waitFor(SizeTreeLoader::subtree(std::make_shared<ScanQueues>(), dir.path(), 6, "/nonexistent",
                                                     QualityOfService::userInitiated, before.get_token())),
              empty);

    // Cancelled while the walk runs: the walk is stopped and its tree is not returned.
    std::stop_source during;
    // QCoro tasks start when called, so the load is already under way when the stop comes. The
    // local `load` hides the helper of the same name from here on.
    auto load = SizeTreeLoader::subtree(std::make_shared<ScanQueues>(), dir.path(), 6, "/nonexistent",
                                        QualityOfService::userInitiated, during.get_token());
    during.request_stop();
    EXPECT_EQ(QCoro::waitFor(std::move(load)), empty);
}

// The stream is made by hand, so the test decides when the walk's events arrive and can see which
// thread runs the termination handler.
TEST(SizeTreeLoader, AStopFromAnotherThreadCancelsTheWalkOnTheAwaitingThread) {
    auto [stream, continuation] = AsyncStream<ScanEvent>::make();
    auto handlerThread = std::make_shared<std::optional<std::thread::id>>();
    continuation.setOnTermination([handlerThread] { *handlerThread = std::this_thread::get_id(); });
    std::stop_source stop;
    auto load = SizeTreeLoader::treeFrom(std::move(stream), "/x", stop.get_token());

    // A stop callback runs on the thread that requests the stop. That thread has ended after the
    // join, so the handler can record this thread's id only if the cancellation was handed over to
    // it.
    std::thread([&stop] { stop.request_stop(); }).join();
    ASSERT_TRUE(waitUntil([&] { return handlerThread->has_value(); }));
    EXPECT_EQ(**handlerThread, std::this_thread::get_id());

    // The walk still ends with its final events; a stopped load answers the empty node.
    continuation.yield(ScanFinished{ScanSummary{}, ScanExtras{SizeNode{"/x", 4096, {}}, {}, {}, 0, 0, {}, {}}});
    // The tree sent above holds 4096 bytes while the expected node holds 0, so passing the late
    // result on would be noticed.
    continuation.finish();
    EXPECT_EQ(QCoro::waitFor(std::move(load)), (SizeNode{"/x", 0, {}}));
}

// The folder "a" is counted in the total but too small for a node of its own, unlike the 2 MiB
// chain above, where each folder down to the depth limit has one.
TEST(SizeTreeLoader, SmallFolderHasNoChildren) {
    TempDir dir;
    dir.write("a/x", "x");
    const SizeNode tree = load(dir.path());
    EXPECT_TRUE(tree.children.empty());
    EXPECT_GT(tree.bytes, 0);
}

}  // namespace
}  // namespace quillmoor::test
