// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash_sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "test_support/ci.h"
#include "test_support/log_capture.h"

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

TEST(TrashSound, PlaysThroughTheLibraryWhereItIsInstalled) {
    void* probe = ::dlopen(TrashSound::defaultLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!probe) QUILLMOOR_SKIP_OUTSIDE_CI("libcanberra is not installed");
    ::dlclose(probe);
    // Without a sound server the play fails inside the library; that must stay a quiet no-op.
    TrashSound sound;
    EXPECT_TRUE(sound.settle());
    for (int i = 0; i < 3; ++i) sound.play();
    EXPECT_TRUE(sound.settle());
}

}  // namespace
}  // namespace quillmoor::platform
