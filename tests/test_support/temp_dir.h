// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "test_support/patient_bound.h"

namespace quillmoor::test {

// A fresh folder under the system's temporary folder, removed (with everything in it) on destruction.
// Folders made unreadable by a test are made readable again before removal.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

    // Writes a file (creating parent folders) and returns its absolute path.
    std::string write(const std::string& relative, const std::string& contents = {}) const;
    // Creates a folder and its parents; returns its absolute path.
    std::string mkdir(const std::string& relative) const;

private:
    std::string path_;
};

// The whole content of a file ("" when it cannot be read).
std::string slurp(const std::string& path);
// True when an entry exists at `path` (a symbolic link counts as itself, dangling or not).
bool exists(const std::string& path);

// Makes `depth` nested folders "d" below `top` (created with its parents), with an empty file "f"
// in every tenth and a file named `last` (when given) at the bottom; false on any failure. Made
// through descriptors: the deepest path may be far longer than PATH_MAX.
bool makeDeepTree(const std::string& top, int depth, const char* last = nullptr);

// Runs the Qt event loop until the predicate holds or the time runs out; returns the predicate's value.
// A wait for a state takes the patient bound; only a check that something does not happen names a time.
bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = patientWaitMs);

}  // namespace quillmoor::test
