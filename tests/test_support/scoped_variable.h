// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One environment variable set (or, with nullopt, unset) for the life of the object, then put
// back as it was, so a test that aims the program at its fixture leaves no trace for the next.
// Through Qt's environment calls, which share one lock: a raw setenv while another thread reads
// the environment (QtTest's watchdog reads its timeout at each test function) can crash it.

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <string>

namespace quillmoor::test {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name).toStdString();
        if (value)
            qputenv(name, QByteArray::fromStdString(*value));
        else
            qunsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            qputenv(name_, QByteArray::fromStdString(*old_));
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace quillmoor::test
