// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash_sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support/ci.h"
#include "test_support/log_capture.h"
#include "test_support/temp_dir.h"

namespace quillmoor::platform {
namespace {

TEST(TrashSound, StaysSilentWithoutTheLibraryAndSaysSoOnce) {
    test::LogCapture log("quillmoor.platform");
    {
        TrashSound sound("libquillmoor-no-such-sound-library.so.0");
        sound.play();
        sound.play();
        EXPECT_FALSE(sound.settle());
    }
    EXPECT_EQ(log.count("the trash sound stays off"), 1u);
}

TEST(TrashSound, FindsASoundOutputBeforeLoadingTheLibrary) {
    test::TempDir runtime;
    test::TempDir devices;
    const std::string none = devices / "none";
    EXPECT_FALSE(TrashSound::hasSoundOutput("", "", none));
    EXPECT_FALSE(TrashSound::hasSoundOutput(runtime.path(), "", devices.path()));
    EXPECT_TRUE(TrashSound::hasSoundOutput("", "tcp:localhost", none));
    // A capture device and a control device are not somewhere to play.
    for (const char* name : {"pcmC0D0c", "controlC0"}) devices.write(name);
    EXPECT_FALSE(TrashSound::hasSoundOutput("", "", devices.path()));
    devices.write("pcmC0D3p");
    EXPECT_TRUE(TrashSound::hasSoundOutput("", "", devices.path()));
    // A plain file where the server's socket would be is no server.
    runtime.write("pulse/native");
    EXPECT_FALSE(TrashSound::hasSoundOutput(runtime.path(), "", none));

    // With nowhere to play, the library is not even loaded, and that is said once.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const char* pulseServer = std::getenv("PULSE_SERVER");
    if (TrashSound::hasSoundOutput(runtimeDir ? runtimeDir : "", pulseServer ? pulseServer : "", none))
        GTEST_SKIP() << "a sound server runs here";
    test::LogCapture log("quillmoor.platform");
    {
        TrashSound sound(TrashSound::defaultLibrary, none);
        for (int i = 0; i < 3; ++i) sound.play();
        EXPECT_FALSE(sound.settle());
    }
    EXPECT_EQ(log.count("no sound server or playback device"), 1u);
}

TEST(TrashSound, PlaysThroughTheLibraryWhereItIsInstalled) {
    void* probe = ::dlopen(TrashSound::defaultLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!probe) QUILLMOOR_SKIP_OUTSIDE_CI("libcanberra is not installed");
    ::dlclose(probe);
    // Without a sound server the play fails inside the library; that must stay a quiet no-op.
    TrashSound sound;
    const bool ready = sound.settle();
    for (int i = 0; i < 3; ++i) sound.play();
    EXPECT_EQ(sound.settle(), ready);
}

}  // namespace
}  // namespace quillmoor::platform
