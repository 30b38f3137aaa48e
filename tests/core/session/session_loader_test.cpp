// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/session/session_loader.h"

#include <stdexcept>

#include "session_fixture.h"

namespace quillmoor::test {
namespace {

class SessionLoaderTest : public SessionFixture {
protected:
    SessionLoader::Services services(std::vector<std::string>* order) {
        SessionLoader::Services s;
        s.buildDeps = [this, order] {
            order->push_back("deps");
            return deps();
        };
        s.sessionCreated = [order](QuillmoorSession& created) {
            order->push_back(created.onEvent ? "created with hooks" : "created without hooks");
        };
        return s;
    }
};

TEST_F(SessionLoaderTest, LoadsOnceBuildsOffTheCallersTurnAndInstallsHooksBeforeStart) {
    std::vector<std::string> order;
    auto s = services(&order);
    s.telemetry = std::make_shared<Telemetry>(std::nullopt, "machine", DeviceInfo{}, *defaults);
    SessionLoader loader(std::move(s));
    loader.load(false);
    EXPECT_TRUE(order.empty()) << "nothing runs inside load()";
    loader.load(true);  // a second call does nothing, whatever its argument
    QCoro::waitFor(loader.loaded());
    ASSERT_NE(loader.session(), nullptr);
    EXPECT_FALSE(loader.failure());
    EXPECT_EQ(order, (std::vector<std::string>{"deps", "created with hooks"}));
    settle();
    EXPECT_TRUE(scans.scans.empty()) << "the first call's rescan=false counts";
    EXPECT_FALSE(loader.session()->scannedSinceLaunch());
}

TEST_F(SessionLoaderTest, FailureKeepsTheErrorTextAndNeverRetries) {
    std::vector<std::string> order;
    int builds = 0;
    SessionLoader::Services s;
    s.buildDeps = [&builds]() -> QuillmoorSession::Deps {
        ++builds;
        throw std::runtime_error("The support folder could not be created.");
    };
    s.sessionCreated = [&order](QuillmoorSession&) { order.push_back("created"); };
    SessionLoader loader(std::move(s));
    loader.load(true);
    QCoro::waitFor(loader.loaded());
    EXPECT_EQ(loader.session(), nullptr);
    EXPECT_EQ(loader.failureText(), QStringLiteral("The support folder could not be created."));
    loader.load(true);
    settle();
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(order.empty());
}

TEST_F(SessionLoaderTest, RescanOnFirstLoadRunsTheFirstScan) {
    std::vector<std::string> order;
    SessionLoader loader(services(&order));
    loader.load(true);
    ASSERT_TRUE(waitFor([&] { return !scans.scans.empty(); }));
    finish(scan(0));
    QCoro::waitFor(loader.loaded());
    EXPECT_TRUE(loader.session()->scannedSinceLaunch());
}

}  // namespace
}  // namespace quillmoor::test
