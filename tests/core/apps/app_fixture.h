// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Fixture apps for the app tests: ".app" bundles with XML or binary information lists, and a
// Flatpak installation laid out as Flatpak lays it out (links "current" and "active" included).

#include <unistd.h>

#include <QByteArray>
#include <string>

#include "test_support/temp_dir.h"

namespace quillmoor::test {

inline std::string xmlInfo(const std::string& id, const std::string& name = {}, const std::string& version = {},
                           const std::string& executable = {}) {
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
    const auto entry = [&out](const char* key, const std::string& value) {
        if (!value.empty()) out += std::string("<key>") + key + "</key><string>" + value + "</string>";
    };
    entry("CFBundleIdentifier", id);
    entry("CFBundleName", name);
    entry("CFBundleShortVersionString", version);
    entry("CFBundleExecutable", executable);
    return out + "</dict></plist>";
}

// A binary list: CFBundleIdentifier "tld.Maker.Binary", CFBundleName "Binary Tool",
// CFBundleShortVersionString "3.0", CFBundleExecutable "BinaryTool".
inline std::string binaryInfo() {
    return QByteArray::fromBase64(
               "YnBsaXN0MDDUAQIDBAUGBwhfEBJDRkJ1bmRsZUV4ZWN1dGFibGVfEBJDRkJ1bmRsZUlkZW50aWZpZXJcQ0ZCdW5kbGVOYW1lXxA"
               "aQ0ZCdW5kbGVTaG9ydFZlcnNpb25TdHJpbmdaQmluYXJ5VG9vbF8QEHRsZC5NYWtlci5CaW5hcnlbQmluYXJ5IFRvb2xTMy4wCBEm"
               "O0hlcIOPAAAAAAAAAQEAAAAAAAAACQAAAAAAAAAAAAAAAAAAAJM=")
        .toStdString();
}

// "<relative>/Contents/Info.plist" with `info`, and "Contents/MacOS/<executable>" when named.
inline std::string makeBundle(const TempDir& dir, const std::string& relative, const std::string& info,
                              const std::string& executable = {}) {
    dir.write(relative + "/Contents/Info.plist", info);
    if (!executable.empty()) dir.write(relative + "/Contents/MacOS/" + executable, "#!/bin/sh\n");
    return dir / relative;
}

// A Flatpak app under "<root>/<id>" (root is an installation's "app" folder, relative to `dir`).
inline std::string makeFlatpak(const TempDir& dir, const std::string& root, const std::string& id,
                               const std::string& desktop, const std::string& command = "tool") {
    const std::string app = root + "/" + id;
    const std::string deploy = app + "/x86_64/stable/0123abcd";
    dir.write(deploy + "/metadata", "[Application]\nname=" + id + "\ncommand=" + command + "\n");
    dir.write(deploy + "/files/bin/tool", "#!/bin/sh\n");
    dir.write(deploy + "/export/share/applications/" + id + ".desktop", desktop);
    [[maybe_unused]] int a = ::symlink("0123abcd", (dir / (app + "/x86_64/stable/active")).c_str());
    [[maybe_unused]] int c = ::symlink("x86_64/stable", (dir / (app + "/current")).c_str());
    return dir / app;
}

}  // namespace quillmoor::test
