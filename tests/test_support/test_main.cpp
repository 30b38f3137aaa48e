// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/system_info.h"
#include "test_support/own_temporary_folder.h"

// Engine tests run inside a QCoreApplication so that coroutines, timers and queued calls have a loop.
int main(int argc, char** argv) {
    // Whatever the tests leave in the temporary folder goes with the program, however it ends.
    quillmoor::test::useOwnTemporaryFolder();
    // As in the app: a worker still verifying a signature at exit keeps its locks.
    quillmoor::platform::keepCryptoUntilExit();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
