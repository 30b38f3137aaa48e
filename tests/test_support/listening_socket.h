// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A bound, listening local socket at a path, as a running program keeps one (a session bus in
// ~/.cache when there is no runtime folder), closed on destruction. The entry stays where it is
// until something deletes it, as with a real program.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace quillmoor::test {

class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        listening_ = fd_ >= 0 && path.size() < sizeof address.sun_path &&
                     ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    bool listening() const { return listening_; }

    // Whether a new client reaches the listener through the path now.
    static bool accepts(const std::string& path) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0) return false;
        const sockaddr_un address = addressOf(path);
        const bool connected = ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(client);
        return connected;
    }

private:
    static sockaddr_un addressOf(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    int fd_ = -1;
    bool listening_ = false;
};

}  // namespace quillmoor::test
