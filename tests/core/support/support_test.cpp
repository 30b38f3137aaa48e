// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoro/QCoroTask>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/atomic_file.h"
#include "support/date.h"
#include "support/dispatch_queue.h"
#include "support/error_text.h"
#include "support/json.h"
#include "support/off_main.h"
#include "support/parallel_for.h"
#include "support/trimmed.h"
#include "test_support/temp_dir.h"

namespace quillmoor {
namespace {

TEST(Date, ConvertsBetweenUnixAndReferenceExactly) {
    EXPECT_EQ(Date::fromUnix(978'307'200).sinceReference(), 0.0);
    EXPECT_EQ(Date::fromReference(-1.5).unix(), 978'307'198.5);
    const double stored = 722'000'000.123456;
    EXPECT_EQ(Json::parse(Json(Date::fromReference(stored).sinceReference()).dump()).get<double>(), stored);
}

TEST(Json, NestingIsCappedWhileParsing) {
    const auto nested = [](int depth, char open, const std::string& inner, char close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open == '{' ? "{\"a\":" : "[";
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    EXPECT_NO_THROW(json::parse(nested(json::maxDepth, '[', "1", ']')));
    EXPECT_NO_THROW(json::parse(nested(json::maxDepth, '{', "1", '}')));
    for (const int depth : {json::maxDepth + 1, 100'000}) {
        EXPECT_THROW(json::parse(nested(depth, '[', "", ']')), DecodingError) << depth;
        EXPECT_THROW(json::parse(nested(depth, '{', "1", '}')), DecodingError) << depth;
    }
    // Members after the deep value change nothing; a cut-off document is refused as before.
    EXPECT_THROW(json::parse("{\"k\":" + nested(100'000, '[', "", ']') + ",\"keep\":1}"), DecodingError);
    EXPECT_THROW(json::parse(std::string(100'000, '[')), DecodingError);
    EXPECT_EQ(json::parse(R"({"b":1,"a":[2,{"c":null}]})").dump(), R"({"b":1,"a":[2,{"c":null}]})");
}

TEST(AtomicFile, WritesReplacesAndKeepsTheOldFileOnFailure) {
    test::TempDir dir;
    const std::string path = dir / "data.json";
    ASSERT_TRUE(writeFileAtomically(path, "one"));
    ASSERT_TRUE(writeFileAtomically(path, "two"));
    EXPECT_EQ(readSmallFile(path), "two");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir / "missing/data.json", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(readSmallFile(dir / "missing/data.json"));
    EXPECT_FALSE(readSmallFile(path, 2));  // larger than the cap
    EXPECT_TRUE(ensureFolder(dir / "a/b/c"));
}

// One bounded reader for paths and for entries of an open folder: a FIFO never blocks it, a final
// link is refused unless followed, and each refusal says why.
TEST(AtomicFile, ReadsSmallFilesInAnOpenFolderWithoutBlockingOrFollowing) {
    test::TempDir dir;
    dir.write("folder/data", "bytes");
    ASSERT_EQ(::symlink("data", (dir / "folder/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "folder/fifo").c_str(), 0600), 0);
    const int folder = ::open((dir / "folder").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    struct Case {
        const char* name;
        FollowLinks follow;
        std::int64_t cap;
        std::optional<std::string> content;
        int error;
    };
    const std::vector<Case> cases{
        {"data", FollowLinks::no, 5, "bytes", 0},
        {"data", FollowLinks::no, 4, std::nullopt, EFBIG},
        {"link", FollowLinks::no, 64, std::nullopt, ELOOP},
        {"link", FollowLinks::yes, 64, "bytes", 0},
        {"fifo", FollowLinks::no, 64, std::nullopt, EINVAL},
        {"missing", FollowLinks::no, 64, std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " cap " + std::to_string(c.cap));
        int error = -1;
        EXPECT_EQ(readSmallFileAt(folder, c.name, c.cap, c.follow, &error), c.content);
        EXPECT_EQ(error, c.error);
    }
    ::close(folder);
}

// Read straight into the result: a large file comes back byte for byte with room behind it for a
// parse in place, and a file longer than its reported size (the kernel's own say 0) is read whole,
// within the cap.
TEST(AtomicFile, ReadsWholeFilesWithRoomBehindThem) {
    test::TempDir dir;
    std::string big(std::size_t{5} << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 4096);
    dir.write("big", big);
    const auto read = readSmallFile(dir / "big");
    ASSERT_TRUE(read);
    EXPECT_TRUE(*read == big);
    EXPECT_GE(read->capacity() - read->size(), readSpareBytes);

    const auto status = readSmallFile("/proc/self/status", 1 << 20, FollowLinks::yes);
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("Name:"), std::string::npos);
    int error = 0;
    EXPECT_FALSE(readSmallFile("/proc/self/status", 16, FollowLinks::yes, &error));
    EXPECT_EQ(error, EFBIG);
}

TEST(ParallelFor, RunsEveryPartOnceAndRethrowsAFailure) {
    for (const std::size_t width : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{64}}) {
        SCOPED_TRACE(width);
        std::vector<std::atomic<int>> runs(1000);
        parallelFor(runs.size(), width, [&](std::size_t i) { ++runs[i]; });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& n) { return n == 1; }));
    }
    parallelFor(0, 4, [](std::size_t) { ADD_FAILURE() << "no part to run"; });
    try {
        parallelFor(100, 4, [](std::size_t i) {
            if (i == 7) throw std::runtime_error("part 7 failed");
        });
        ADD_FAILURE() << "the failure was not rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 7 failed");
    }
}

TEST(Trimmed, DropsAsciiWhiteSpaceAtBothEndsOnly) {
    const std::vector<std::pair<std::string_view, std::string_view>> cases{
        {"", ""},   {" \t\r\n\v\f", ""},        {"  key = value \r", "key = value"},
        {"a", "a"}, {"\tin side\n", "in side"}, {"\xc2\xa0nbsp\xc2\xa0", "\xc2\xa0nbsp\xc2\xa0"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(trimmed(text), expected) << text;
}

TEST(AtomicFile, WaitsWhileAnotherWriterHoldsTheFolder) {
    test::TempDir dir;
    const std::string path = dir / "ledger.json";
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // A lock taken through its own open file, as another process would hold it.
    const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto write = std::async(std::launch::async, [&] { return writeFileAtomically(path, "new"); });
    EXPECT_EQ(write.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(readSmallFile(path), "old");
    ::close(held);
    EXPECT_TRUE(write.get());
    EXPECT_EQ(readSmallFile(path), "new");
}

TEST(AtomicFile, MoveAsideNeverReplacesAnEarlierCopy) {
    test::TempDir dir;
    const std::string path = dir / "ledger.json";
    dir.write("ledger.json", "first");
    EXPECT_EQ(moveAside(path, 1000), path + ".corrupt-1000");
    dir.write("ledger.json", "second");
    EXPECT_EQ(moveAside(path, 1000), path + ".corrupt-1000-2");
    EXPECT_EQ(readSmallFile(path + ".corrupt-1000"), "first");
    EXPECT_EQ(readSmallFile(path + ".corrupt-1000-2"), "second");
    EXPECT_FALSE(moveAside(path, 1000));  // nothing left to move
}

// The system can run out of threads: the item then waits for a worker that exists, the caller
// gets no exception, and the queue's count of workers stays true (its destructor returns).
TEST(DispatchQueue, AWorkerThatCannotStartLeavesTheItemForAnother) {
    static std::atomic<int> starts{0};
    DispatchQueue::setThreadStarter([](std::function<void()> body) {
        if (starts++ == 1) throw std::system_error(EAGAIN, std::generic_category(), "no threads");
        std::thread(std::move(body)).detach();
    });
    std::atomic<int> ran{0};
    {
        DispatchQueue queue("quillmoor.test", DispatchQueue::Kind::concurrent, QualityOfService::utility, 4);
        std::atomic<bool> release{false};
        queue.async([&] {
            while (!release) std::this_thread::yield();
            ++ran;
        });
        EXPECT_NO_THROW(queue.async([&] { ++ran; }));  // its worker fails to start
        EXPECT_EQ(ran, 0);
        release = true;
        queue.async([&] { ++ran; });
    }
    DispatchQueue::setThreadStarter(nullptr);
    EXPECT_EQ(ran, 3);
    EXPECT_GE(starts, 2);

    // With no worker at all, the queue's destructor runs what is left.
    DispatchQueue::setThreadStarter(
        [](std::function<void()>) { throw std::system_error(EAGAIN, std::generic_category(), "no threads"); });
    {
        DispatchQueue queue("quillmoor.test", DispatchQueue::Kind::serial, QualityOfService::utility);
        queue.async([&] { ++ran; });
    }
    DispatchQueue::setThreadStarter(nullptr);
    EXPECT_EQ(ran, 4);
}

// A queue with a destruction limit goes while an item stays blocked; its worker finishes that item
// and the ones queued behind it afterwards, with nothing of the queue's owner.
TEST(DispatchQueue, ALimitedDestructionLeavesABlockedItemToItsWorker) {
    struct Shared {
        std::atomic<bool> started{false};
        std::atomic<bool> release{false};
        std::atomic<int> ran{0};
    };
    const auto shared = std::make_shared<Shared>();
    const auto begin = std::chrono::steady_clock::now();
    {
        DispatchQueue queue("quillmoor.test", DispatchQueue::Kind::serial, QualityOfService::utility, 0,
                            std::chrono::milliseconds(50));
        queue.async([shared] {
            shared->started = true;
            while (!shared->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++shared->ran;
        });
        queue.async([shared] { ++shared->ran; });
        while (!shared->started) std::this_thread::yield();
    }
    // Unlimited, it would wait for ever: the item is let go only after. The bound is the patient
    // one, which no stall of a busy machine reaches.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(test::patientWaitMs));
    EXPECT_EQ(shared->ran, 0);
    shared->release = true;
    EXPECT_TRUE(test::waitUntil([&] { return shared->ran == 2; }));
    EXPECT_EQ(shared->ran, 2);
}

// The last holder of a queue's owner may be one of the queue's own items (a scan's last job lets
// go of the scan's queues): the queue then goes without waiting for that item, which would never
// end, and what was queued behind it still runs.
TEST(DispatchQueue, AQueueDestroyedByItsOwnItemDoesNotWaitForThatItem) {
    for (const auto kind : {DispatchQueue::Kind::serial, DispatchQueue::Kind::concurrent}) {
        struct Holder {
            std::unique_ptr<DispatchQueue> queue;
            std::atomic<bool> behindQueued{false};
            std::atomic<bool> gone{false};
            std::atomic<int> ranBehind{0};
        };
        const auto holder = std::make_shared<Holder>();
        holder->queue = std::make_unique<DispatchQueue>("quillmoor.test", kind, QualityOfService::utility, 1);
        holder->queue->async([holder] {
            while (!holder->behindQueued) std::this_thread::yield();
            holder->queue.reset();  // no limit: a wait for this item would hang for ever
            holder->gone = true;
        });
        holder->queue->async([holder] { ++holder->ranBehind; });
        holder->behindQueued = true;
        (void)test::waitUntil([&] { return holder->gone.load(); });
        const char* name = kind == DispatchQueue::Kind::serial ? "serial" : "concurrent";
        EXPECT_TRUE(holder->gone) << name;
        EXPECT_EQ(holder->ranBehind, 1) << name;
    }
}

TEST(DispatchQueue, SerialRunsInOrderAndConcurrentRunsInParallel) {
    std::vector<int> order;
    {
        DispatchQueue serial("quillmoor.test", DispatchQueue::Kind::serial, QualityOfService::utility);
        for (int i = 0; i < 100; ++i) serial.async([&, i] { order.push_back(i); });
    }  // the destructor waits for queued work
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));

    std::atomic<int> inside = 0;
    std::atomic<int> peak = 0;
    {
        DispatchQueue concurrent("quillmoor.test.c", DispatchQueue::Kind::concurrent, QualityOfService::userInitiated,
                                 4);
        for (int i = 0; i < 8; ++i) {
            concurrent.async([&] {
                const int now = ++inside;
                int seen = peak.load();
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                --inside;
            });
        }
    }
    EXPECT_GT(peak.load(), 1);
    EXPECT_LE(peak.load(), 4);
}

QCoro::Task<int> addOffMain(DispatchQueue& queue, std::thread::id* ranOn, std::thread::id* resumedOn) {
    const int value = co_await offMain(queue, [ranOn] {
        *ranOn = std::this_thread::get_id();
        return 41;
    });
    *resumedOn = std::this_thread::get_id();
    co_return value + 1;
}

QCoro::Task<bool> throwsOffMain(DispatchQueue& queue) {
    try {
        co_await offMain(queue, []() -> void { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
        co_return true;
    }
    co_return false;
}

TEST(OffMain, RunsOnTheQueueAndResumesOnTheCallingThread) {
    DispatchQueue queue("quillmoor.test.off", DispatchQueue::Kind::serial, QualityOfService::userInitiated);
    std::thread::id ranOn;
    std::thread::id resumedOn;
    EXPECT_EQ(QCoro::waitFor(addOffMain(queue, &ranOn, &resumedOn)), 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_TRUE(QCoro::waitFor(throwsOffMain(queue)));
}

// Deletion threads describe errors at the same time: each gets its own text, never another
// thread's (std::strerror may share one buffer for unknown codes).
TEST(ErrorText, IsTheSystemSentencePerThread) {
    EXPECT_EQ(errorText(ENOENT), "No such file or directory");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                const int code = 10000 + t;
                if (errorText(code).find(std::to_string(code)) == std::string::npos) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace quillmoor
