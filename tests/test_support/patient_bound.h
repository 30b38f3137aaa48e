// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one bound of every wait for a state in the tests, engine and app alike. CI runs several test
// programs side by side, some under sanitizers, on a machine busy twice over: a state that comes
// at once on an idle machine can take many seconds there. A long bound costs nothing while the
// state comes, and only slows a test that fails anyway.

namespace quillmoor::test {

inline constexpr int patientWaitMs = 30'000;

}  // namespace quillmoor::test
