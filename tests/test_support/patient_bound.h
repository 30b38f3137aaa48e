// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one bound of every wait for a state in the tests, engine and app alike. CI runs several test
// programs side by side, some under sanitizers, on a machine busy twice over: a state that comes
// at once on an idle machine can take many seconds there. A long bound costs nothing while the
// state comes, and only slows a test that fails anyway.

namespace quillmoor::test {

inline constexpr int patientWaitMs = 30'000;

// The bound of a wait for a whole program: the real app started, its window shown, its first scan
// stored, its quit. A sanitized program (leak check at exit included) on a machine busy many times
// over takes minutes for what takes a second on an idle one; like the patient bound, it costs
// nothing while the state comes.
inline constexpr int wholeAppWaitMs = 300'000;

}  // namespace quillmoor::test
