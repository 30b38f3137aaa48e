// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/login_item.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/desktop_id.h"
#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/error_text.h"
#include "support/log.h"
#include "support/path_text.h"
#include "support/split_list.h"
#include "support/trimmed.h"

namespace quillmoor::platform {

namespace {

// Size limit given to each read of an autostart entry, the user's and the system's alike: 65536
// bytes.
constexpr std::int64_t maxEntryBytes = 64 * 1024;

// One argument of an Exec line: quoted, with the characters the quoting rules reserve escaped,
// "%" doubled (field codes), then escaped once more as a desktop-entry string value.
std::string execArgument(std::string_view argument) {
    // First pass, the quoting of the Exec line: the path /a$b becomes "/a\$b" with the quotes
    // included.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The second pass has to run over the finished first one, because a reader undoes them in the
    // opposite order. It doubles the backslashes just added as well, so /a$b ends as "/a\\$b" and
    // one backslash in the path ends as four.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::optional<std::string> readEntry(const std::string& path) {
    return readSmallFile(path, maxEntryBytes, FollowLinks::yes);
}

std::string runningExecutable() {
    char buffer[4096];
    // readlink() writes no terminating zero, so the string is built from the returned size.
    const ssize_t size = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // The empty path travels on through live() to desktopEntry(), which refuses it, so no entry
    // without a program is written.
    if (size <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(size));
    // A program replaced by an upgrade while running: its new file has the old name.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    // With a null buffer realpath() allocates the result, which has to be freed here. When it
    // fails, the path from the link is kept.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    return path;
}

}  // namespace

// Starts at 1 to skip the program's own name. The string_view comparison is by content, not by
// pointer.
bool isLoginLaunch(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && loginLaunchFlag == argv[i]) return true;
    }
    return false;
}

LoginItem::Places LoginItem::live() {
    Places places;
    places.configHome = configHome();
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    // Unset and empty variables both fall back to /etc/xdg. Relative folders are skipped, as they
    // would depend on the current directory.
    for (const auto dir : splitList(dirs && dirs[0] ? dirs : "/etc/xdg", ':'))
        if (dir.front() == '/') places.configDirs.emplace_back(dir);
    places.executable = runningExecutable();
    return places;
}

LoginItem::LoginItem(Places places) : places_(std::move(places)) {}

std::string LoginItem::file() const {
    return joinPath(joinPath(places_.configHome, "autostart"), fileName);
}

std::string LoginItem::desktopEntry(std::string_view executable) {
    if (executable.empty() || executable.front() != '/' || !isValidUtf8(executable)) return {};
    for (const char c : executable) {
        // A newline in the path would end the Exec line and turn the rest into a line of its own.
        // The cast matters where char is signed: bytes of non-ASCII letters would be negative
        // there and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return {};
    }
    std::string text = "[Desktop Entry]\nType=Application\nName=Quillmoor\nComment=Keeps Quillmoor in the tray\n";
    text += "Exec=" + execArgument(executable) + " " + std::string(loginLaunchFlag) + "\n";
    text += "Icon=" + std::string(desktopId) + "\nTerminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

// Reads line by line and looks for a reason to say no. Either switch is enough, wherever it stands
// in the group, and a text with neither counts as enabled.
bool LoginItem::entryEnabled(std::string_view text) {
    bool inEntry = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline leaves an empty view, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Set anew at each group header, so a "Hidden=true" under an action's group is
            // ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntry || equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

// The former text is read before anything moves, because it decides at the end whether the entry
// is rewritten.
bool LoginItem::adoptFormerFile() const {
    const std::string former = joinPath(joinPath(places_.configHome, "autostart"), formerFileName);
    const auto text = readEntry(former);
    if (!text) return true;
    const std::string path = file();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // An entry under the current name wins whatever it says. The former one must go, since
        // under another name it would count as a separate autostart item.
        if (::unlink(former.c_str()) == 0) return true;
        qCWarning(logPlatform) << "couldn't remove the former autostart file"
                               << QString::fromStdString(errorText(errno));
        return false;
    }
    if (::rename(former.c_str(), path.c_str()) != 0) {
        qCWarning(logPlatform) << "couldn't move the former autostart file" << QString::fromStdString(errorText(errno));
        return false;
    }
    // A switched-off entry is only moved, so the user's choice to keep it off survives. An enabled
    // one is rewritten through setEnabled(), whose failure becomes the result.
    return !entryEnabled(*text) || setEnabled(true);
}

bool LoginItem::enabled() const {
    // The first file of that name along the search path is the one the session starts.
    if (const auto own = readEntry(file())) return entryEnabled(*own);
    for (const auto& dir : places_.configDirs) {
        // The first system file that can be read settles it, even when it says off; later folders
        // are not consulted.
        if (const auto system = readEntry(joinPath(joinPath(dir, "autostart"), fileName))) return entryEnabled(*system);
    }
    return false;
}

bool LoginItem::setEnabled(bool on, std::string* error) const {
    // Logs the sentence with its technical reason but hands the caller the sentence alone. It
    // returns false so that a failing step can return it directly.
    const auto fail = [&](const char* sentence, const QString& reason) {
        qCWarning(logPlatform) << sentence << reason;
        if (error) *error = sentence;
        return false;
    };
    const std::string path = file();
    const std::string folder = joinPath(places_.configHome, "autostart");
    bool systemCopy = false;
    for (const auto& dir : places_.configDirs) {
        struct stat st {};
        // Only existence counts here, not whether that copy is switched on.
        systemCopy = systemCopy || ::stat(joinPath(joinPath(dir, "autostart"), fileName).c_str(), &st) == 0;
    }
    if (!on && !systemCopy) {
        // ENOENT means there was no file to remove, so switching off twice succeeds.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            return fail("Couldn't remove the autostart file.", QString::fromStdString(errorText(errno)));
        }
        return true;
    }
    std::string text;
    if (on) {
        text = desktopEntry(places_.executable);
        // Checked before the folder is created or a file written, so an unusable path changes
        // nothing on disk.
        if (text.empty()) {
            return fail("Quillmoor's location can't be written to an autostart file.",
                        QStringLiteral("not an absolute UTF-8 path without control characters"));
        }
    } else {
        // Takes precedence over the system copy of the same name; just deleting the user's file
        // would let that copy apply again. entryEnabled() reads this text as off, so enabled()
        // agrees.
        text = "[Desktop Entry]\nType=Application\nName=Quillmoor\nHidden=true\n";
    }
    if (!ensureFolder(folder)) return fail("Couldn't create the autostart folder.", QString::fromStdString(folder));
    std::string reason;
    if (!writeFileAtomically(path, text, &reason)) {
        return fail("Couldn't write the autostart file.", QString::fromStdString(reason));
    }
    return true;
}

}  // namespace quillmoor::platform
