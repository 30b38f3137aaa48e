// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/gui/file_manager.h"

namespace quillmoor::testing {

// A file manager that keeps each reveal request it is asked (one entry per request, with every
// item in it) and answers each with `answer`.
class RecordingFileManager : public platform::FileManager {
public:
    std::vector<std::vector<std::string>> requests;
    Shown answer = Shown::selected;
    QCoro::Task<Shown> reveal(std::vector<std::string> paths) override {
        requests.push_back(std::move(paths));
        co_return answer;
    }
};

}  // namespace quillmoor::testing
