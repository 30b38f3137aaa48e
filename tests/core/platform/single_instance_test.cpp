// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// Sends from another thread (the way a second process would, blocking) while this thread runs the
// listening instance's event loop.
bool sendWhileServing(const std::string& folder, InstanceMessage message, std::chrono::milliseconds timeout = 3s) {
    auto sent = std::async(std::launch::async, [&] { return SingleInstance::send(folder, message, timeout); });
    test::waitUntil([&] { return sent.wait_for(0s) == std::future_status::ready; }, 10'000);
    return sent.get();
}

struct Received {
    std::vector<InstanceMessage> messages;
    void watch(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::messageReceived,
                         [this](InstanceMessage message) { messages.push_back(message); });
    }
};

sockaddr_un socketAddress(const std::string& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + SingleInstance::socketName;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A first instance listening in a fresh folder.
class ListeningInstance : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        ASSERT_TRUE(first.listen());
        received.watch(first);
    }
    TempDir dir;
    const std::string folder = dir / "quillmoor";
    SingleInstance first{folder};
    Received received;
};

TEST_F(ListeningInstance, ASecondLaunchFindsTheFirstAndDeliversItsMessage) {
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    SingleInstance second(folder);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::running);
    EXPECT_TRUE(sendWhileServing(folder, InstanceMessage::reopen));
    EXPECT_TRUE(sendWhileServing(folder, InstanceMessage::login));
    test::waitUntil([&] { return received.messages.size() == 2; });
    EXPECT_EQ(received.messages, (std::vector{InstanceMessage::reopen, InstanceMessage::login}));
}

TEST(SingleInstance, ACrashedInstanceLeavesNothingInTheWay) {
    TempDir dir;
    const std::string folder = dir / "quillmoor";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string socketPath = folder + "/" + SingleInstance::socketName;
    const std::string lockPath = folder + "/" + SingleInstance::lockName;
    // A child takes the lock, binds the socket and dies without cleaning up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = socketAddress(folder);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) ::_exit(3);
        ::listen(fd, 1);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(test::exists(socketPath));

    // Nobody listens on the stale socket: a sender gives up at its deadline.
    EXPECT_FALSE(SingleInstance::send(folder, InstanceMessage::reopen, 100ms));
    SingleInstance next(folder);
    ASSERT_EQ(next.claim(), SingleInstance::Claim::first);
    ASSERT_TRUE(next.listen());
    Received received;
    received.watch(next);
    EXPECT_TRUE(sendWhileServing(folder, InstanceMessage::reopen));
    test::waitUntil([&] { return !received.messages.empty(); });
    EXPECT_EQ(received.messages, std::vector{InstanceMessage::reopen});
}

TEST_F(ListeningInstance, DropsUnknownMessagesAndKeepsServing) {
    for (const std::string& junk : {std::string("quit\n"), std::string(200, 'x')}) {
        auto answer = std::async(std::launch::async, [&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = socketAddress(folder);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
                return std::string("!");
            ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
            char buffer[16];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);  // ends when the server closes
            ::close(fd);
            return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
        });
        test::waitUntil([&] { return answer.wait_for(0s) == std::future_status::ready; });
        EXPECT_EQ(answer.get(), "");
    }
    EXPECT_TRUE(received.messages.empty());
    EXPECT_TRUE(sendWhileServing(folder, InstanceMessage::reopen));
}

TEST(SingleInstance, RunsUnguardedRatherThanTrustAFolderOthersCanReach) {
    TempDir dir;
    const std::string folder = dir.mkdir("shared");
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    SingleInstance instance(folder);
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);

    // A lock holder that never listens: the sender gives up instead of waiting for ever (here,
    // beyond the patient bound, which no stall of a busy machine reaches).
    const std::string quiet = dir / "quiet";
    SingleInstance holder(quiet);
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::first);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SingleInstance::send(quiet, InstanceMessage::reopen, 200ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(test::patientWaitMs));
}

// A later launch in another process: delivered for the same user, refused for any other.
TEST_F(ListeningInstance, AnotherProcessOfTheUserIsHeardAndNoOtherUser) {
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const bool otherUser : {false, true}) {
        if (otherUser && !root) continue;  // needs root to run a child as another user
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (otherUser && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            ::_exit(SingleInstance::send(folder, InstanceMessage::reopen, 2s) ? 10 : 11);
        }
        int status = -1;
        test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (otherUser ? 11 : 10)) << status;
    }
    test::waitUntil([&] { return !received.messages.empty(); }, 1000);
    EXPECT_EQ(received.messages, std::vector{InstanceMessage::reopen});
}

// Without a usable runtime folder (none, or one others can reach) a lock file in the data folder
// still keeps a second copy from running, and that copy says why it ends; a first copy that has the
// runtime folder holds that lock too.
TEST(SingleInstance, WithoutARuntimeFolderTheDataFolderLockKeepsOneCopy) {
    TempDir dir;
    const std::string shared = dir.mkdir("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    const std::string runtime = dir / "runtime";
    const std::string dataFolder = dir / "share/Quillmoor";
    using Folder = std::optional<std::string>;
    struct Case {
        Folder first, second;
    };
    for (const auto& [firstFolder, secondFolder] :
         {Case{std::nullopt, std::nullopt}, Case{shared, shared}, Case{runtime, std::nullopt}}) {
        SCOPED_TRACE(firstFolder.value_or("none"));
        auto first = claimInstance(InstanceMessage::reopen, firstFolder, dataFolder);
        EXPECT_FALSE(first.exitCode);
        EXPECT_EQ(static_cast<bool>(first.instance), firstFolder == runtime);
        ASSERT_TRUE(first.lockFile);
        EXPECT_TRUE(std::filesystem::exists(dataFolder + "/" + InstanceLockFile::lockName));

        const auto second = claimInstance(InstanceMessage::reopen, secondFolder, dataFolder);
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_FALSE(second.instance || second.lockFile);
        EXPECT_FALSE(second.notice.empty());
        EXPECT_EQ(second.notice.find('\n'), std::string::npos);

        first = {};  // the first copy ends: the next one runs
        const auto third = claimInstance(InstanceMessage::reopen, secondFolder, dataFolder);
        EXPECT_FALSE(third.exitCode);
        EXPECT_TRUE(third.lockFile);
    }
}

TEST(SingleInstance, MessageTexts) {
    for (const auto message : {InstanceMessage::reopen, InstanceMessage::login}) {
        EXPECT_EQ(instanceMessageFromText(instanceMessageText(message)), message);
    }
    EXPECT_EQ(instanceMessageFromText("Reopen"), std::nullopt);
    EXPECT_EQ(instanceMessageFromText(""), std::nullopt);
}

}  // namespace
}  // namespace quillmoor::platform
