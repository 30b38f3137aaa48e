// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system's sentence for an errno value ("No such file or directory"), safe to call on any
// thread: std::strerror may share one buffer between threads, strerror_r does not.

#include <string>

namespace quillmoor {

std::string errorText(int code);

}  // namespace quillmoor
