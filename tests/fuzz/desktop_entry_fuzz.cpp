// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the desktop-entry reader and the Exec parser must read any text without
// crashing; no value or argument they keep holds a NUL byte; an entry the reader keeps, written
// back as a key file, reads the same, and Exec arguments quoted back parse to the same arguments.
// Built by tests/fuzz/build.sh, not part of the normal build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_entry.h"
#include "support/path_text.h"

namespace {

using quillmoor::platform::DesktopEntry;

// A key file value as the reader unescapes it.
std::string escaped(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                out += "\\s";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string keyFile(const DesktopEntry& e) {
    std::string out = "[Desktop Entry]\nName=" + escaped(e.name) + "\n";
    if (e.application) out += "Type=Application\n";
    const std::pair<const char*, const std::string*> values[] = {
        {"Icon", &e.icon},           {"Exec", &e.exec},
        {"TryExec", &e.tryExec},     {"StartupWMClass", &e.startupWMClass},
        {"X-Flatpak", &e.flatpakID}, {"X-SnapInstanceName", &e.snapName},
    };
    for (const auto& [key, value] : values)
        if (!value->empty()) out += std::string(key) + "=" + escaped(*value) + "\n";
    if (e.noDisplay) out += "NoDisplay=true\n";
    if (e.hidden) out += "Hidden=true\n";
    return out;
}

// Values become paths and arguments handed to the system, which would end them at a NUL byte.
bool holdsNul(const DesktopEntry& e) {
    for (const std::string* value :
         {&e.name, &e.icon, &e.exec, &e.tryExec, &e.startupWMClass, &e.flatpakID, &e.snapName})
        if (value->find('\0') != std::string::npos) return true;
    return false;
}

bool same(const DesktopEntry& a, const DesktopEntry& b) {
    return a.name == b.name && a.icon == b.icon && a.exec == b.exec && a.tryExec == b.tryExec &&
           a.startupWMClass == b.startupWMClass && a.flatpakID == b.flatpakID && a.snapName == b.snapName &&
           a.application == b.application && a.noDisplay == b.noDisplay && a.hidden == b.hidden;
}

// An Exec argument quoted: inside double quotes only " ` $ \ are escaped.
std::string execQuoted(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void checkExec(std::string_view exec) {
    using namespace quillmoor::platform;
    const auto arguments = execArguments(exec);
    for (const auto& argument : arguments)
        if (argument.find('\0') != std::string::npos) std::abort();
    std::string again;
    for (const auto& argument : arguments) again += (again.empty() ? "" : " ") + execQuoted(argument);
    if (execArguments(again) != arguments) std::abort();
    const LaunchTarget target = launchTarget(arguments);
    if (!target.program.empty() && std::find(arguments.begin(), arguments.end(), target.program) == arguments.end())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmoor::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<std::string> locales{"de_AT@euro", "de_AT", "de@euro", "de"};
    if (const auto entry = parseDesktopEntry(text, locales)) {
        if (entry->name.empty() || !quillmoor::isValidUtf8(entry->name) || holdsNul(*entry)) std::abort();
        const auto again = parseDesktopEntry(keyFile(*entry), {});
        if (!again || !same(*entry, *again)) std::abort();
        checkExec(entry->exec);
    }
    checkExec(text);
    return 0;
}
