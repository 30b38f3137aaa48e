// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "test_support/remove_tree.h"

namespace fs = std::filesystem;

namespace quillmoor::test {

// Gives a test its scratch folder and the helpers around it. The constructor makes a uniquely
// named folder, write() and mkdir() fill it, and the destructor hands it to removeTree(), ignoring
// the result. slurp() and exists() look at what a test left there, and waitUntil() polls a
// condition while Qt events keep running.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quillmoor-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    removeTree(path_);
}

std::string TempDir::write(const std::string& relative, const std::string& contents) const {
    // An absolute `relative` would replace the folder's path, as std::filesystem's `/` does.
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out << contents;
    return full.string();
}

std::string TempDir::mkdir(const std::string& relative) const {
    const fs::path full = fs::path(path_) / relative;
    fs::create_directories(full);
    return full.string();
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool makeDeepTree(const std::string& top, int depth, const char* last) {
    std::error_code ec;
    fs::create_directories(top, ec);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool made = fd >= 0;
    for (int i = 0; made && i < depth; ++i) {
        // A depth of 25 puts a one-byte file in the top folder and 10 and 20 levels below it.
        if (i % 10 == 0) {
            const int file = ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            made = file >= 0 && ::write(file, "x", 1) == 1;
            if (file >= 0) ::close(file);
        }
        made = made && ::mkdirat(fd, "d", 0700) == 0;
        // The child is opened before its parent is closed. After a failure `fd` becomes -1, which
        // ends the loop and keeps the last close from running twice.
        const int next = made ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = next;
        made = made && fd >= 0;
    }
    if (made && last) {
        const int file = ::openat(fd, last, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        made = file >= 0;
        if (file >= 0) ::close(file);
    }
    if (fd >= 0) ::close(fd);
    return made;
}

bool waitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        // Checked after the predicate, so a state that already holds counts even with a bound of
        // 0.
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace quillmoor::test
