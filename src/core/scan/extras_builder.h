// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ExtrasBuilder: the scan-wide accumulator of the scan extras. Every job that ends normally is
// merged in once (in any order); finish() then builds the ScanExtras. The result does not depend
// on the order of merges, except which of several equally large files becomes a kind's largest.
//
// Not thread-safe: the walker keeps it behind its extras lock.

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/scan/job_collector.h"
#include "core/scan/scan_extras.h"

namespace quillmoor {

class ExtrasBuilder {
public:
    // Folds a finished job's collector in; `path` is the job's full path.
    void merge(const JobCollector& collector, const std::string& path);
    // `root` is the scan root's path exactly as used for the job paths.
    ScanExtras finish(const std::string& root) const;

    std::unordered_map<std::string, std::int64_t> dirs;  // folders down to the tree's depth
    // Folders deeper than the tree that several jobs share (see JobCollector::deepShared).
    std::unordered_map<std::string, std::int64_t> deepDirs;
    std::unordered_map<std::string, std::int64_t> projects;
    std::vector<JobCollector::Installer> installers;
    std::vector<BigFile> topFiles;
    std::unordered_map<std::string, KindTotals> jobKinds;
    std::vector<std::string> claimed;        // root-relative folders whose totals finish() reports
    std::vector<std::string> toolchainPins;  // of every job, up to maxToolchainPins
    std::set<std::string> appImageFolders;

private:
    // The whole size of a folder recorded by its jobs, or `fallback` (the size one job saw).
    std::int64_t folderTotal(const std::string& path, std::int64_t fallback) const;
};

// Largest first, equal sizes by path in plain byte order.
void sortBySize(std::vector<BigFile>& files);

}  // namespace quillmoor
