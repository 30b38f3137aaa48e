// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One environment variable set (or, with nullopt, unset) for the life of the object, then put
// back as it was, so a test that aims the program at its fixture leaves no trace for the next.

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmoor::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace quillmoor::test
