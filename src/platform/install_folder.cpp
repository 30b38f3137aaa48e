// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/install_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Folders that toolchains, package managers and launchers fill with many programs of their own:
// a program anywhere below one belongs to that tool as much as to the app.
constexpr std::array<std::string_view, 47> toolFolders{
    ".cargo",        ".rustup",    "go",         ".go",        "gopath",  ".npm",         ".npm-global", ".nvm",
    ".node",         ".pyenv",     ".rbenv",     ".rvm",       ".sdkman", ".gradle",      ".m2",         ".conda",
    "anaconda3",     "miniconda3", "miniforge3", ".deno",      ".bun",    ".volta",       ".yarn",       ".pnpm",
    "node_modules",  ".gem",       ".cabal",     ".ghcup",     ".stack",  ".opam",        ".dotnet",     ".nix-profile",
    ".juliaup",      ".julia",     "perl5",      ".pub-cache", "pipx",    ".virtualenvs", "venv",        ".venv",
    "site-packages", "JetBrains",  "Steam",      "flatpak",    "snap",    ".wine",        "applications"};

// Folders of the home that hold many things of the user's.
constexpr std::array<std::string_view, 4> sharedFolders{".local/bin", ".local/share", ".local/opt", ".local/lib"};
// The apps' data and settings, never their programs.
constexpr std::array<std::string_view, 3> dataFolders{".config", ".cache", ".local/state"};

constexpr std::array<std::string_view, 4> checkoutMarkers{".git", ".hg", ".svn", ".bzr"};

bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Lower-case letters and digits only: "Foo Bar" and "foo_bar" compare equal.
std::string key(std::string_view text) {
    std::string out;
    for (const char c : asciiLower(text))
        if (isAlphanumeric(c)) out += c;
    return out;
}

// "foo", "Foo", "foo-1.2", "Foo v3" for the name "foo"; never a name of under three letters.
bool isNamedAfter(std::string_view folder, std::string_view name) {
    const std::string wanted = key(name);
    if (wanted.size() < 3) return false;
    const std::string lower = asciiLower(folder);
    std::string seen;
    std::size_t i = 0;
    for (; i < lower.size() && seen.size() < wanted.size(); ++i)
        if (isAlphanumeric(lower[i])) seen += lower[i];
    if (seen != wanted) return false;
    if (i == lower.size()) return true;
    if (std::string_view("-_. ").find(lower[i]) == std::string_view::npos) return key(lower.substr(i)).empty();
    std::string_view rest = std::string_view(lower).substr(i + 1);
    if (rest.starts_with('v')) rest.remove_prefix(1);
    return !rest.empty() && rest.front() >= '0' && rest.front() <= '9';
}

// A name's key starts the folder's: "idea-IC-2024.1" for "idea"; never a name of under three letters.
bool startsWithName(std::string_view folder, std::string_view name) {
    const std::string wanted = key(name);
    return wanted.size() >= 3 && key(folder).starts_with(wanted);
}

// Folders of the home that hold single programs of many apps, besides the home itself.
constexpr std::array<std::string_view, 3> programFolders{"Applications", "bin", ".local/bin"};

// Tools that install apps into folders of their own: the marker, then the tool's name. The install
// is the folder right after the marker.
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> managers{
    std::pair{"/JetBrains/Toolbox/apps/", "JetBrains Toolbox"}};

bool isCheckout(const std::string& folder) {
    struct stat st {};
    return std::any_of(checkoutMarkers.begin(), checkoutMarkers.end(),
                       [&](std::string_view marker) { return ::lstat(joinPath(folder, marker).c_str(), &st) == 0; });
}

}  // namespace

std::vector<std::string> homeProgramFolders(const std::string& home) {
    std::vector<std::string> out{home};
    for (const auto folder : programFolders) out.push_back(joinPath(home, folder));
    return out;
}

std::optional<std::string> ownInstallFolder(const InstallCandidate& c) {
    // Judged by its written path: one with "." or ".." in it could lead anywhere.
    if (standardizedPath(c.program) != c.program) return std::nullopt;
    const std::string own(parentPath(c.program));
    std::string folder = own;
    if (lastComponent(folder) == "bin") folder = std::string(parentPath(folder));
    const auto below = relativePath(folder, c.home);
    if (!below || pathComponents(*below).size() < 2) return std::nullopt;

    for (const auto& part : pathComponents(*below))
        if (std::find(toolFolders.begin(), toolFolders.end(), part) != toolFolders.end()) return std::nullopt;
    for (const std::string& path : {folder, own}) {
        if (c.userDirs.contains(path)) return std::nullopt;
        const std::string inside = relativePath(path, c.home).value_or("");
        if (std::find(sharedFolders.begin(), sharedFolders.end(), inside) != sharedFolders.end()) return std::nullopt;
        if (std::any_of(dataFolders.begin(), dataFolders.end(), [&](auto data) { return isWithin(inside, data); }))
            return std::nullopt;
    }

    std::string stem(lastComponent(c.program));
    if (const auto dot = stem.find('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    std::vector<std::string> names{stem};
    for (const auto& name : c.names) {
        names.push_back(name);
        if (const auto dot = name.rfind('.'); dot != std::string::npos) names.push_back(name.substr(dot + 1));
    }
    const std::string_view folderName = lastComponent(folder);
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return isNamedAfter(folderName, n); }))
        return std::nullopt;

    for (const auto& other : c.others)
        if (other != c.program && isWithin(other, folder)) return std::nullopt;
    for (std::string path = folder; isWithin(path, c.home); path = std::string(parentPath(path))) {
        if (isCheckout(path)) return std::nullopt;
        if (path == c.home) break;
    }
    return folder;
}

InstallPlace installPlace(const InstallCandidate& c) {
    if (standardizedPath(c.program) != c.program || !isWithin(c.program, c.home)) return {};
    for (const auto& [marker, manager] : managers) {
        const std::size_t at = c.program.find(marker);
        if (at == std::string::npos) continue;
        const std::size_t end = c.program.find('/', at + marker.size());
        if (end == std::string::npos) continue;  // the program itself lies right after the marker
        return {InstallKind::partOf, c.program.substr(0, end), std::string(manager), false};
    }
    if (const auto own = ownInstallFolder(c)) return {InstallKind::ownFolder, *own, {}, false};

    const std::string own(parentPath(c.program));
    const bool inBin = lastComponent(own) == "bin";
    const std::string folder = inBin ? std::string(parentPath(own)) : own;
    const auto inside = relativePath(folder, c.home);
    const auto ownInside = relativePath(own, c.home);
    if (!inside || inside->empty() || !ownInside) return {};
    if (std::find(programFolders.begin(), programFolders.end(), *ownInside) != programFolders.end()) return {};
    if (c.userDirs.contains(folder) || c.userDirs.contains(own)) return {};
    if (std::find(sharedFolders.begin(), sharedFolders.end(), *inside) != sharedFolders.end() || *inside == ".local")
        return {};
    if (std::find(dataFolders.begin(), dataFolders.end(), *inside) != dataFolders.end()) return {};
    const auto parts = pathComponents(*inside);
    const bool toolchain = std::any_of(parts.begin(), parts.end(), [](const auto& part) {
        return std::find(toolFolders.begin(), toolFolders.end(), part) != toolFolders.end();
    });
    // A toolchain's "bin" gathers single programs, as "~/.local/bin" does.
    if (toolchain && inBin) return {};

    // Loosely named after the program or the app's name: a desktop id ("scripts") says too little.
    std::string stem(lastComponent(c.program));
    if (const auto dot = stem.find('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    std::vector<std::string> names{stem};
    if (!c.names.empty()) names.push_back(c.names.front());
    const std::string_view folderName = lastComponent(folder);
    const bool named =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return startsWithName(folderName, n); });
    // A plain folder of files not named after the app ("~/scripts") holds programs, not an install.
    if (!inBin && !named) return {};

    InstallPlace place{InstallKind::partOf, folder, {}, false};
    place.offered = named && parts.size() == 1 && !toolchain && !isCheckout(folder) && !isCheckout(c.home) &&
                    std::none_of(c.others.begin(), c.others.end(), [&](const std::string& other) {
                        return other != c.program && isWithin(other, folder);
                    });
    return place;
}

}  // namespace quillmoor::platform
