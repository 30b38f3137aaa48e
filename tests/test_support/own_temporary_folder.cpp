// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/own_temporary_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "test_support/remove_tree.h"

extern char** environ;

namespace quillmoor::test {

namespace {

// TMPDIR as this program's own folder: set together with TMPDIR, so a child can tell it inherited one.
constexpr const char* ownFolderVariable = "QUILLMOOR_TEST_OWN_TMPDIR";

// The folder, removed by the program itself when it exits normally (the watcher comes later). Made
// on first use and never destroyed: the call may come before this file's own statics are made.
std::string& ownFolder() {
    static auto* folder = new std::string;
    return *folder;
}

// The watcher: it reads its input until the program's end closes the pipe's writing end, then
// removes the folder. Folders a test left without rights get them back first; links are never
// followed and other file systems never entered.
constexpr const char* watcherScript =
    "cd / && cat >/dev/null; "
    "find \"$1\" -xdev -type d ! -perm -u=rwx -exec chmod u+rwx {} \\; ; "
    "rm -rf --one-file-system -- \"$1\"";

bool writable(const char* folder) {
    return folder && folder[0] == '/' && ::access(folder, W_OK | X_OK) == 0;
}

// Starts the watcher of `folder` in a session of its own (so no signal to this program's group
// reaches it); the pipe's writing end stays open in this program alone until it ends.
bool startWatcher(std::string& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char sh[] = "sh", dashC[] = "-c", name[] = "own-temporary-folder";
    std::string script = watcherScript;
    char* argv[] = {sh, dashC, script.data(), name, folder.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (error != 0) ::close(ends[1]);
    return error == 0;
}

}  // namespace

void useOwnTemporaryFolder() {
    const char* current = std::getenv("TMPDIR");
    const char* own = std::getenv(ownFolderVariable);
    if (current && own && std::strcmp(current, own) == 0 && writable(current)) return;
    std::string folder = std::string(writable(current) ? current : "/tmp") + "/qm-XXXXXX";
    if (!::mkdtemp(folder.data())) return;
    // Searchable by all, as the system's folder is: a test that drops to another user in a child
    // reaches the fixtures it opened for that user.
    ::chmod(folder.c_str(), 0711);
    if (!startWatcher(folder)) {
        ::rmdir(folder.c_str());
        return;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
    ::setenv(ownFolderVariable, folder.c_str(), 1);
    ownFolder() = folder;
    std::atexit([] { removeTree(ownFolder()); });
}

}  // namespace quillmoor::test
