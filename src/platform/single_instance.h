// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One running Quillmoor per user. The first process holds an exclusive lock on a file in a private
// folder of the user's runtime directory and listens on a local socket beside it; a later launch
// finds the lock taken, sends one line ("reopen", or "login" for an autostart launch) and exits.
//
// The lock, not the socket, decides who runs: the kernel drops it when a process dies, so a socket
// file left by a crashed instance is simply replaced by the next one. Only the user can reach
// either: the folder is created 0700 and refused when it is not the user's own private folder,
// and both ends also check the peer's user id on the connected socket (SO_PEERCRED).
//
// Thread: GUI thread for the server; `send` blocks and may run before the application object.

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace quillmoor::platform {

enum class InstanceMessage { reopen, login };

// The line on the wire for a message, and back; nullopt for anything else.
const char* instanceMessageText(InstanceMessage message);
std::optional<InstanceMessage> instanceMessageFromText(std::string_view text);

// $XDG_RUNTIME_DIR/quillmoor, when $XDG_RUNTIME_DIR is an absolute path to a folder that is ours
// and closed to others (as the base-directory rules require); nullopt otherwise.
std::optional<std::string> instanceFolder();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,        // we hold the lock: call listen()
        running,      // another instance holds it: send() and exit
        unavailable,  // no private folder or no lock: run alone, unguarded
    };

    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance.socket";

    // `folder` is made (0700) when missing; an existing one must be ours and private.
    explicit SingleInstance(std::string folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the instance lock without waiting. Plain system calls: no event loop needed.
    Claim claim();
    // After `first`: replaces any stale socket and listens. Needs a QCoreApplication.
    bool listen();

    const std::string& folder() const { return folder_; }

    // Delivers `message` to the instance listening in `folder` and waits for its answer, retrying
    // while that instance has taken the lock but is not listening yet. False when nobody answered
    // within `timeout`, or the peer is another user.
    static bool send(const std::string& folder, InstanceMessage message,
                     std::chrono::milliseconds timeout = std::chrono::seconds(3));

signals:
    void messageReceived(quillmoor::platform::InstanceMessage message);

private:
    void accept();
    void read(QLocalSocket* socket);

    std::string folder_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

// The guard when there is no private runtime folder: an exclusive lock on "instance.lock" in the
// data folder (made when missing). It keeps a second copy from running beside the first, but
// carries no message: the first cannot be reached from here.
class InstanceLockFile {
public:
    static constexpr const char* lockName = "instance.lock";

    explicit InstanceLockFile(std::string folder) : folder_(std::move(folder)) {}
    ~InstanceLockFile();
    InstanceLockFile(const InstanceLockFile&) = delete;
    InstanceLockFile& operator=(const InstanceLockFile&) = delete;

    // first: we hold the lock; running: another process does; unavailable: no lock could be taken.
    SingleInstance::Claim claim();

private:
    std::string folder_;
    int lockFd_ = -1;
};

// What a launch does about other instances: run (holding `instance` or `lockFile` when a guard is
// available) or, when another instance runs, end with `exitCode` after telling it
// `messageIfRunning`; `notice` is then the one line the launch prints when that failed.
struct InstanceClaim {
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<InstanceLockFile> lockFile;
    std::optional<int> exitCode;
    std::string notice;
};
// Production: the runtime folder's guard and the lock file in the support folder. A copy started
// without the runtime folder is kept apart by the lock file alone; the first copy holds both.
InstanceClaim claimInstance(InstanceMessage messageIfRunning);
// `folder`: the private instance folder (nullopt without one); `dataFolder`: the fallback's folder.
InstanceClaim claimInstance(InstanceMessage messageIfRunning, const std::optional<std::string>& folder,
                            const std::string& dataFolder);

}  // namespace quillmoor::platform
