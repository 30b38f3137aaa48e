// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/system_info.h"

// Engine tests run inside a QCoreApplication so that coroutines, timers and queued calls have a loop.
int main(int argc, char** argv) {
    // As in the app: a worker still verifying a signature at exit keeps its locks.
    quillmoor::platform::keepCryptoUntilExit();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
