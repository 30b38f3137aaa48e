// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/support_folder.h"
#include "support/atomic_file.h"
#include "support/error_text.h"
#include "support/log.h"
#include "support/path_text.h"

namespace quillmoor::platform {

namespace {

// Decides at launch whether this copy runs or hands its message to the one already running.
// claimInstance() tries the lock in the runtime folder, then the one in the data folder; its
// result either holds what it could lock for as long as it lives or carries an exit code. In the
// first copy listen() has to follow claim(), since it replaces the socket file, and accept() and
// read() then turn a valid line from the same user into messageReceived. send() is the other end:
// one line out, one answer back, both under a single deadline.
constexpr qint64 maxLine = 64;
constexpr int peerTimeoutMs = 2'000;
constexpr std::string_view ack = "ok\n";

// A folder that is ours and closed to everyone else, not reached through a link.
bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    // Mode 0700 passes because 0700 & 077 is 0; 0750 leaves 050 and fails. A path that can't be
    // queried fails as well.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The user id at the other end of a connected local socket.
std::optional<uid_t> peerUser(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return std::nullopt;
    return cred.uid;
}

bool sameUser(int fd) {
    const auto uid = peerUser(fd);
    // An unknown peer counts as a stranger: without credentials the answer is false.
    return uid && *uid == ::geteuid();
}

}  // namespace

const char* instanceMessageText(InstanceMessage message) {
    return message == InstanceMessage::login ? "login" : "reopen";
}

std::optional<InstanceMessage> instanceMessageFromText(std::string_view text) {
    if (text == "reopen") return InstanceMessage::reopen;
    if (text == "login") return InstanceMessage::login;
    return std::nullopt;
}

std::optional<std::string> instanceFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value all end here, so the path returned below is absolute.
    if (!runtime || runtime[0] != '/') {
        qCInfo(logPlatform) << "No runtime folder; running without the single-instance guard.";
        return std::nullopt;
    }
    if (!isPrivateFolder(runtime)) {
        qCWarning(logPlatform) << "The runtime folder is not private to this user; running without the single-instance "
                                  "guard.";
        return std::nullopt;
    }
    return joinPath(runtime, "quillmoor");
}

SingleInstance::SingleInstance(std::string folder, QObject* parent) : QObject(parent), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    // The socket file goes while the lock is still held. The other way round, a successor could
    // take the lock and listen in between, and its new socket file would be the one removed.
    if (server_) server_->close();  // removes the socket file
    // Closing the descriptor drops the lock, but the lock file stays on disk. Were it unlinked,
    // one process could hold the removed file while another locks a new one of the same name.
    if (lockFd_ >= 0) ::close(lockFd_);
}

SingleInstance::Claim SingleInstance::claim() {
    // A repeated call must not open the file again: flock belongs to the open file, so a second
    // descriptor would collide with our own lock and report `running`.
    if (lockFd_ >= 0) return Claim::first;
    // A folder that exists already is fine at this point; the check below judges it just like a
    // new one. Only the last level is made, so the parent has to exist.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        qCWarning(logPlatform) << "Can't create the single-instance folder:" << errorText(errno).c_str();
        return Claim::unavailable;
    }
    if (!isPrivateFolder(folder_)) {
        qCWarning(logPlatform) << "The single-instance folder is not private to this user; running unguarded.";
        return Claim::unavailable;
    }
    const std::string lockPath = joinPath(folder_, lockName);
    // O_CLOEXEC keeps the descriptor out of programs we start; one that inherited it would go on
    // holding the lock after this process has ended. O_NOFOLLOW makes the open fail when the
    // lock's name is a symbolic link.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(logPlatform) << "Can't open the single-instance lock:" << errorText(errno).c_str();
        return Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return Claim::first;
    }
    // Kept before close(), which may overwrite errno.
    const int error = errno;
    ::close(fd);
    // With LOCK_NB this error means that the lock is held elsewhere. Other errors say nothing
    // about a second copy, so they count as `unavailable`.
    if (error == EWOULDBLOCK) return Claim::running;
    qCWarning(logPlatform) << "Can't take the single-instance lock:" << errorText(error).c_str();
    return Claim::unavailable;
}

bool SingleInstance::listen() {
    // Without the lock the socket file could belong to a live instance, and removing it would cut
    // that one off.
    if (lockFd_ < 0) return false;
    // A second call only reports how the first one went. After a failed listen() the server object
    // stays, so there is no new try.
    if (server_) return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = QString::fromStdString(joinPath(folder_, socketName));
    // We hold the lock, so a socket file here was left by an instance that has ended.
    QLocalServer::removeServer(path);
    // On failure the lock stays ours: later launches still find a running copy, but their send()
    // gets no answer.
    if (!server_->listen(path)) {
        qCWarning(logPlatform) << "Can't listen for later launches:" << server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Checked before a signal is connected or a byte is read. As `disconnected` has no handler
        // yet, this branch has to delete the socket itself.
        if (!sameUser(static_cast<int>(socket->socketDescriptor()))) {
            qCWarning(logPlatform) << "Refused a launch message from another user.";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // From here on, ending the connection is enough to free the socket. The timer below has
        // the socket as its context, so it lapses when the socket is deleted first.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(peerTimeoutMs, socket, [socket] { socket->abort(); });
        // A line that is already buffered may bring no further readyRead, so look once now. With
        // nothing there, read() returns and the signal calls it again.
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    // A line may come in pieces, so an incomplete one stays in the buffer for the next readyRead.
    // The limit keeps a peer that sends no newline from filling memory until the timer ends it.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxLine) {
            qCWarning(logPlatform) << "Dropped an overlong launch message.";
            socket->abort();
        }
        return;
    }
    // At most 65 bytes are taken, so a longer line is cut and then matches no message. Trimming
    // turns "reopen\n" into "reopen", which the exact comparison needs.
    const QByteArray line = socket->readLine(maxLine + 1).trimmed();
    const auto message = instanceMessageFromText(std::string_view(line.constData(), line.size()));
    if (!message) {
        qCWarning(logPlatform) << "Dropped an unknown launch message.";
        socket->abort();
        return;
    }
    // The answer goes out before the signal is emitted, so a slow receiver can't make the waiting
    // launch run into its timeout. disconnectFromServer() still delivers what is left to write.
    socket->write(ack.data(), static_cast<qint64>(ack.size()));
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(*message);
}

bool SingleInstance::send(const std::string& folder, InstanceMessage message, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    // One deadline for connecting and for the answer: time spent on retries is missing from the
    // wait below.
    const auto deadline = Clock::now() + timeout;
    const std::string path = joinPath(folder, socketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The closing zero byte needs room too: with the 108 bytes Linux gives sun_path, 107
    // characters fit and 108 are refused.
    if (path.size() >= sizeof(address.sun_path)) {
        qCWarning(logPlatform) << "The single-instance socket's path is too long.";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    int fd = -1;
    for (;;) {
        // Each try gets a new socket, and a failed one is closed at once; `Closer` takes over only
        // after a connection stands.
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) break;
        const int error = errno;
        ::close(fd);
        // The running instance may hold the lock but not listen yet (or not any more).
        const bool retry = error == ENOENT || error == ECONNREFUSED || error == EAGAIN || error == EINTR;
        // The deadline is looked at only after a failed try, so even a timeout of zero connects
        // once. With pauses of 20 ms, the default 3 s allow at most about 150 tries.
        if (!retry || Clock::now() >= deadline) {
            qCWarning(logPlatform) << "The running Quillmoor can't be reached:" << errorText(error).c_str();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!sameUser(fd)) {
        qCWarning(logPlatform) << "The single-instance socket belongs to another user.";
        return false;
    }
    const std::string line = std::string(instanceMessageText(message)) + "\n";
    // MSG_NOSIGNAL turns a peer that has hung up into an error return; otherwise SIGPIPE would end
    // this process. A partly sent line counts as failed.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        qCWarning(logPlatform) << "Can't send to the running Quillmoor:" << errorText(errno).c_str();
        return false;
    }
    std::string reply;
    while (reply.size() < ack.size()) {
        // Worked out anew on each round, so interrupted calls and partial answers don't extend the
        // wait. A rest of 0.4 ms is cut to 0 and counts as elapsed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd in{fd, POLLIN, 0};
        const int ready = left > 0 ? ::poll(&in, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[8];
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means that the peer closed the connection; what came so far is judged below.
        if (got <= 0) break;
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    // "ok" and "\n" arriving apart are joined and pass; a short answer or one with extra bytes
    // fails.
    if (reply != ack) {
        qCWarning(logPlatform) << "The running Quillmoor did not answer the launch message.";
        return false;
    }
    return true;
}

InstanceLockFile::~InstanceLockFile() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

// Goes the way of SingleInstance::claim(), but doesn't check the folder's owner or mode. The same
// results follow, including `first` for a repeated call.
SingleInstance::Claim InstanceLockFile::claim() {
    if (lockFd_ >= 0) return SingleInstance::Claim::first;
    if (!ensureFolder(folder_)) {
        qCWarning(logPlatform) << "Can't create the data folder for the instance lock; running unguarded.";
        return SingleInstance::Claim::unavailable;
    }
    const std::string lockPath = joinPath(folder_, lockName);
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(logPlatform) << "Can't open the instance lock in the data folder:" << errorText(errno).c_str();
        return SingleInstance::Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        return SingleInstance::Claim::first;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return SingleInstance::Claim::running;
    qCWarning(logPlatform) << "Can't take the instance lock in the data folder:" << errorText(error).c_str();
    return SingleInstance::Claim::unavailable;
}

InstanceClaim claimInstance(InstanceMessage messageIfRunning) {
    return claimInstance(messageIfRunning, instanceFolder(), supportFolder());
}

// A set `exitCode` means that the caller must end; without one it runs and has to keep the claim
// alive, as the locks go with it. Both guards may be unavailable, and the copy then runs with
// neither. The two folders must differ: both locks use the same file name, so in one folder the
// second would collide with the first. listen() is left to the caller.
InstanceClaim claimInstance(InstanceMessage messageIfRunning, const std::optional<std::string>& folder,
                            const std::string& dataFolder) {
    InstanceClaim claim;
    if (folder) {
        auto instance = std::make_unique<SingleInstance>(*folder);
        switch (instance->claim()) {
            case SingleInstance::Claim::first:
                // The data folder's lock too: a copy started without the runtime folder takes only that one.
                claim.instance = std::move(instance);
                break;
            case SingleInstance::Claim::running:
                // Never a second instance beside a running one, even one that does not answer: both
                // would write the same ledger and cache.
                if (SingleInstance::send(*folder, messageIfRunning)) {
                    claim.exitCode = 0;
                } else {
                    claim.exitCode = 1;
                    claim.notice = "Quillmoor is already running but did not answer; this copy exits.";
                }
                return claim;
            case SingleInstance::Claim::unavailable:
                break;
        }
    }
    // Without the runtime folder's guard, and beside it, a lock file in the data folder keeps copies
    // apart.
    auto lockFile = std::make_unique<InstanceLockFile>(dataFolder);
    switch (lockFile->claim()) {
        case SingleInstance::Claim::first:
            claim.lockFile = std::move(lockFile);
            break;
        case SingleInstance::Claim::running:
            // Reached with an instance when the other copy holds only the data folder's lock.
            // Letting go of the runtime lock keeps later launches from taking this ending copy for
            // the running one.
            claim.instance.reset();
            claim.exitCode = 1;
            claim.notice = "Quillmoor is already running and can't be reached from here; this copy exits.";
            break;
        case SingleInstance::Claim::unavailable:
            break;
    }
    return claim;
}

}  // namespace quillmoor::platform
