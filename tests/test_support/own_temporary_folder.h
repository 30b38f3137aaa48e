// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quillmoor::test {

// Gives this test program a temporary folder of its own: a new folder under the system's one
// becomes TMPDIR, so QTemporaryDir, mkdtemp and every program the test starts make theirs in it,
// and a watcher outside the program removes it once the program has ended, however it ended:
// passed, failed, aborted or killed. A program started by a test keeps its parent's folder when
// it can write there (a copy running as another user cannot, and gets one of its own). Call it
// first, before any thread or temporary file.
void useOwnTemporaryFolder();

}  // namespace quillmoor::test
