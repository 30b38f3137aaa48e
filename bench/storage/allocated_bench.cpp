// SPDX-License-Identifier: GPL-3.0-or-later
// The allocated size of one folder tree as the "macOS" category measures the system folders, printed
// as one JSON line: {"bytes":..,"seconds":..}. Compare with `du -sx -B1` (compare_usr.sh beside this).

#include <chrono>
#include <cstdio>

#include "core/storage/storage_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmoor-allocated-bench PATH\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto bytes = quillmoor::StorageModel::allocated(argv[1], true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!bytes) return 1;
    std::printf("{\"bytes\":%lld,\"seconds\":%.3f}\n", static_cast<long long>(*bytes), seconds);
    return 0;
}
