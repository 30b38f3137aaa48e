// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/folder_listing.h"
#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/path_text.h"
#include "support/split_list.h"

namespace quillmoor::platform {

namespace {

// Reads ".desktop" files into entries and works out what each one runs. A folder scan first builds
// a sorted map from id to path in which the first path found for an id stays, and then each mapped
// file is read, parsed and, for the launcher's view, filtered. The parser leaves an Exec value as
// one string. A caller who wants the program splits that string into arguments, strips helpers
// such as env, and looks the result up in PATH. The functions share no state, so locales, desktops
// and PATH are handed in by the caller.
constexpr std::size_t entryCap = 256 * 1024;
// Nested folders of an applications folder ("kde4/"): a few levels are plenty, and a loop of
// links can never be followed since listings skip links.
constexpr int maxDepth = 3;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The string escapes of a key file value: \s \n \t \r \\ (any other pair kept as written, so the
// Exec quoting that follows still sees it).
std::string unescaped(std::string_view value) {
    // A backslash that ends the value has no partner and is kept. The two characters "\\" become
    // one backslash, so an Exec value written with "\\$" reaches execArguments as "\$", which
    // inside quotes gives "$".
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

bool isTrue(std::string_view value) {
    return value == "true" || value == "1";
}

bool isExecutableFile(const std::string& path) {
    // stat follows links, so a link to a program counts as one. The regular file test is needed
    // because X_OK on a folder only means that it may be entered.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A key file list: ";"-separated, the last ";" optional, empty items dropped.
std::vector<std::string> listValue(std::string_view value) {
    std::vector<std::string> out;
    for (const auto piece : splitList(value, ';'))
        if (const std::string_view item = trimmed(piece); !item.empty()) out.emplace_back(item);
    return out;
}

// Adds the entries below `folder` to `files`. `prefix` carries the folders passed so far, each
// ending in "-", so "kde4/tool.desktop" gets the id "kde4-tool". Depth starts at 0 and recursion
// stops at maxDepth, so files up to three folders down are found.
void collect(const std::string& folder, const std::string& prefix, int depth,
             std::map<std::string, std::string>& files) {
    for (const auto& name : sortedEntryNames(folder)) {
        const std::string path = joinPath(folder, name);
        if (name.ends_with(".desktop") && name.size() > 8) {
            // try_emplace keeps a path that is already there. That lets callers pass one map
            // through several folders, best first, and it settles a clash such as "a-b.desktop"
            // with "a/b.desktop" by whichever is reached first. The 8 is the length of ".desktop";
            // a file with no more name than that would have an empty id.
            files.try_emplace(prefix + name.substr(0, name.size() - 8), path);
        } else if (depth < maxDepth && name != "." && name != ".." && isRealFolder(path)) {
            collect(path, prefix + name + "-", depth + 1, files);
        }
    }
}

}  // namespace

std::vector<std::string> messageLocales() {
    std::string value;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to the empty string counts as unset, so the search goes on to the next
        // one.
        if (const char* set = std::getenv(name); set && *set) {
            value = set;
            break;
        }
    }
    if (value.empty() || value == "C" || value == "POSIX") return {};
    std::string modifier;
    // The modifier is taken off before the codeset, since it comes last and erasing from the dot
    // would take it along. "de_AT.UTF-8@euro" splits into "de", "_AT" and "@euro", which gives
    // "de_AT@euro", "de_AT", "de@euro" and "de".
    if (const auto at = value.find('@'); at != std::string::npos) {
        modifier = value.substr(at);
        value.erase(at);
    }
    if (const auto dot = value.find('.'); dot != std::string::npos) value.erase(dot);
    std::string language = value;
    std::string country;
    if (const auto under = value.find('_'); under != std::string::npos) {
        language = value.substr(0, under);
        country = value.substr(under);
    }
    std::vector<std::string> out;
    if (!country.empty() && !modifier.empty()) out.push_back(language + country + modifier);
    if (!country.empty()) out.push_back(language + country);
    if (!modifier.empty()) out.push_back(language + modifier);
    out.push_back(language);
    return out;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, const std::vector<std::string>& locales) {
    // A NUL byte would end a value early once it is a path handed to the system.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    DesktopEntry entry;
    bool seenGroup = false;
    bool inGroup = false;
    std::string plainName;
    // With four locales the rank starts at 5, a plain Name sets it to 4, and a localized one sets
    // it to its index from 0 to 3. Since a name is taken only when it lowers the rank, the order
    // of the Name lines in the file does not matter.
    std::size_t nameRank = locales.size() + 1;  // lower is better; locales.size() is plain "Name"
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Entering another group, such as a desktop action, turns reading off, because its own
            // Name and Exec would otherwise overwrite those of the entry.
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, eq));
        // Trimming comes before unescaping, so a space written as "\s" at either end of the value
        // survives.
        const std::string value = unescaped(trimmed(line.substr(eq + 1)));
        if (key == "Name") {
            // True only while no name has been taken, so the first plain Name stays and never
            // replaces a localized one.
            if (nameRank > locales.size()) {
                entry.name = value;
                nameRank = locales.size();
            }
        } else if (key.starts_with("Name[") && key.ends_with("]")) {
            // "Name[" takes 5 characters and "]" one more: "Name[de]" has 8, so 2 are cut from
            // position 5, giving "de".
            const std::string_view locale = key.substr(5, key.size() - 6);
            const auto at = std::find(locales.begin(), locales.end(), locale);
            const auto rank = static_cast<std::size_t>(at - locales.begin());
            // An unknown locale gets the rank locales.size(), which would still beat the starting
            // rank, hence the separate test against end(). A localized name that is not valid
            // UTF-8 is passed over, leaving the best name found so far.
            if (at != locales.end() && rank < nameRank && isValidUtf8(value)) {
                entry.name = value;
                nameRank = rank;
            }
        } else if (key == "Type") {
            // From here down a repeated key overwrites the earlier value, unlike Name, where the
            // first one of a rank stays.
            entry.application = value == "Application";
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "Exec") {
            entry.exec = value;
        } else if (key == "TryExec") {
            entry.tryExec = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "NoDisplay") {
            entry.noDisplay = isTrue(value);
        } else if (key == "Hidden") {
            entry.hidden = isTrue(value);
        } else if (key == "X-Flatpak") {
            entry.flatpakID = value;
        } else if (key == "X-SnapInstanceName") {
            entry.snapName = value;
        } else if (key == "OnlyShowIn") {
            entry.onlyShowIn = listValue(value);
        } else if (key == "NotShowIn") {
            entry.notShowIn = listValue(value);
        }
    }
    // The name is checked once more here because a plain Name is stored without a UTF-8 test. A
    // bad one costs the whole entry only if no localized name has replaced it.
    if (!seenGroup || entry.name.empty() || !isValidUtf8(entry.name)) return std::nullopt;
    return entry;
}

// Walks the value once, collecting characters in `current` and closing an argument at each
// unquoted blank. Quotes may open in the middle of a word, so a"b c"d is the single argument "ab
// cd".
std::vector<std::string> execArguments(std::string_view exec) {
    if (exec.find('\0') != std::string_view::npos) return {};
    std::vector<std::string> out;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool onlyFieldCodes = true;  // an argument made of nothing but field codes is dropped whole
    const auto finish = [&] {
        // Tells a written empty argument from one that vanished: `tool "" %U` gives "tool" and "",
        // because quotes clear onlyFieldCodes while %U leaves it set. An argument with other text
        // stays, so "--file=%f" becomes "--file=".
        if (inArgument && !(onlyFieldCodes && current.empty())) out.push_back(current);
        current.clear();
        inArgument = false;
        onlyFieldCodes = true;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes blanks and "%" are ordinary characters. A backslash is dropped only before
        // one of the four characters it can escape; before others it is kept.
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
            continue;
        }
        inArgument = true;
        if (c == '"') {
            quoted = true;
            onlyFieldCodes = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                current += '%';
                onlyFieldCodes = false;
            }
            // Every other code stands for files, URLs, the icon or the name: none of it is part
            // of what the entry runs.
        } else {
            current += c;
            onlyFieldCodes = false;
        }
    }
    // An open quote leaves the end of the last argument unknown, so the arguments already
    // completed are given up too.
    if (quoted) return {};
    finish();
    return out;
}

// Matches helpers by the last path component, so "/usr/bin/env" works like "env". Only env makes
// the loop go round again; every other first argument settles the target. "flatpak" or "snap"
// without "run" after it is reported as the program itself.
LaunchTarget launchTarget(const std::vector<std::string>& arguments) {
    LaunchTarget target;
    std::size_t i = 0;
    const auto base = [](const std::string& arg) { return std::string(lastComponent(arg)); };
    while (i < arguments.size()) {
        const std::string name = base(arguments[i]);
        if (name == "env") {
            ++i;
            // "env [-i] [-u NAME] NAME=value ... program"
            while (i < arguments.size()) {
                const std::string& arg = arguments[i];
                // These options take their value as a separate argument, so both are skipped. "env
                // -u FOO BAR=1 tool" moves from -u past FOO, then past BAR=1, and stops at "tool".
                // If the value is absent the index passes the end, which both loops accept.
                if (arg == "-u" || arg == "--unset" || arg == "-C" || arg == "--chdir") {
                    i += 2;
                } else if (arg.starts_with("-") || arg.find('=') != std::string::npos) {
                    ++i;
                } else {
                    break;
                }
            }
            continue;
        }
        if (name == "flatpak" && i + 1 < arguments.size() && arguments[i + 1] == "run") {
            for (i += 2; i < arguments.size(); ++i) {
                if (arguments[i].starts_with("-")) continue;
                target.flatpakID = arguments[i];
                break;
            }
            return target;
        }
        if (name == "snap" && i + 1 < arguments.size() && arguments[i + 1] == "run") {
            for (i += 2; i < arguments.size(); ++i) {
                if (arguments[i].starts_with("-")) continue;
                // The part after the dot names an app inside the snap: "maker.tool" gives "maker".
                // Without a dot, find returns npos and the whole name is kept.
                target.snapName = arguments[i].substr(0, arguments[i].find('.'));
                break;
            }
            return target;
        }
        if (arguments[i].starts_with("/snap/bin/")) {
            target.snapName = name.substr(0, name.find('.'));
            return target;
        }
        target.program = arguments[i];
        return target;
    }
    return target;
}

std::optional<std::string> resolveProgram(const std::string& program, std::string_view path) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        // A relative path would depend on the working folder of this process, so it is refused, as
        // are relative folders in `path` below.
        if (program.front() != '/') return std::nullopt;
        return isExecutableFile(program) ? std::optional(program) : std::nullopt;
    }
    for (const auto folder : splitList(path, ':')) {
        if (folder.front() != '/') continue;
        const std::string candidate = joinPath(folder, program);
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> applicationFolders() {
    std::vector<std::string> folders{joinPath(dataHome(), "applications")};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty XDG_DATA_DIRS means the same as an unset one and selects the default list.
    const std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    for (const auto folder : splitList(list, ':')) {
        if (folder.front() != '/') continue;
        std::string applications = joinPath(folder, "applications");
        // The user's own folder is already first in the list, so naming it again in XDG_DATA_DIRS
        // neither moves nor repeats it.
        if (std::find(folders.begin(), folders.end(), applications) == folders.end())
            folders.push_back(std::move(applications));
    }
    return folders;
}

std::vector<std::string> currentDesktops() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    std::vector<std::string> out;
    if (!value) return out;
    for (const auto desktop : splitList(value, ':')) out.emplace_back(desktop);
    return out;
}

bool shownOnDesktops(const DesktopEntry& entry, const std::vector<std::string>& desktops) {
    const auto named = [&desktops](const std::vector<std::string>& list) {
        return std::any_of(desktops.begin(), desktops.end(), [&list](const std::string& desktop) {
            return std::find(list.begin(), list.end(), desktop) != list.end();
        });
    };
    // NotShowIn is tested first and so wins when a desktop is in both lists. With no desktops
    // given, `named` is false for either list: NotShowIn hides nothing, and a filled OnlyShowIn
    // hides the entry.
    if (named(entry.notShowIn)) return false;
    return entry.onlyShowIn.empty() || named(entry.onlyShowIn);
}

std::vector<DesktopEntry> desktopEntriesIn(const std::string& folder, const std::vector<std::string>& locales) {
    std::map<std::string, std::string> files;
    // A fresh map limits masking to this one folder. Nothing is filtered by type or visibility
    // here, so a caller also sees entries that hide themselves.
    collect(folder, {}, 0, files);
    std::vector<DesktopEntry> out;
    for (const auto& [id, file] : files) {
        const auto text = readSmallFile(file, entryCap, FollowLinks::yes);
        if (!text) continue;
        auto entry = parseDesktopEntry(*text, locales);
        if (!entry) continue;
        entry->id = id;
        entry->file = file;
        out.push_back(std::move(*entry));
    }
    return out;
}

std::vector<DesktopEntry> visibleDesktopEntries(const std::vector<std::string>& folders, std::string_view path,
                                                const std::vector<std::string>& locales,
                                                const std::vector<std::string>& desktops) {
    std::map<std::string, std::string> files;  // id -> file; the first folder's wins
    // The ids of all folders are settled before a file is opened. A user's "tool.desktop" with
    // Hidden=true therefore still holds its id when it is dropped below; filtering while
    // collecting would let the system's copy show up again.
    for (const auto& folder : folders) collect(folder, {}, 0, files);
    std::vector<DesktopEntry> out;
    for (const auto& [id, file] : files) {
        const auto text = readSmallFile(file, entryCap, FollowLinks::yes);
        if (!text) continue;
        auto entry = parseDesktopEntry(*text, locales);
        if (!entry || !entry->application || entry->noDisplay || entry->hidden) continue;
        if (!shownOnDesktops(*entry, desktops)) continue;
        // This test comes last because it searches the file system, while the others only look at
        // the parsed entry.
        if (!entry->tryExec.empty() && !resolveProgram(entry->tryExec, path)) continue;
        entry->id = id;
        entry->file = file;
        out.push_back(std::move(*entry));
    }
    return out;
}

}  // namespace quillmoor::platform
