// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/trash_sound.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <system_error>

#include "platform/desktop_id.h"
#include "support/dispatch_queue.h"
#include "support/log.h"

namespace quillmoor::platform {

namespace {

// The few entry points of libcanberra's stable C interface (0 is success).
struct Canberra {
    using Create = int (*)(void**);
    using Destroy = int (*)(void*);
    using ChangeProps = int (*)(void*, ...);
    using Play = int (*)(void*, std::uint32_t, ...);
    using Cancel = int (*)(void*, std::uint32_t);
    using StrError = const char* (*)(int);

    Create create = nullptr;
    Destroy destroy = nullptr;
    ChangeProps changeProps = nullptr;
    Play play = nullptr;
    Cancel cancel = nullptr;
    StrError strerror = nullptr;
};

// The id our sound is played under, so the next play can stop it first.
constexpr std::uint32_t soundID = 1;

// Looks up one symbol and stores it in `out`, whose type gives the signature; the compiler can't
// check that against the library. False when the symbol is missing, and `out` is then null.
template <typename F>
bool bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

}  // namespace

// Queued tasks share ownership of this, so it outlives a TrashSound whose task is still running.
// Once `tried` is set, `context` alone tells whether set-up succeeded.
struct TrashSound::State {
    // Touched on the queue only.
    std::string library;
    std::string soundDevices;
    bool tried = false;
    // Stays set after one failed play; `context` remains, so settle() can still return true.
    bool failedToPlay = false;
    bool failureLogged = false;
    void* handle = nullptr;
    void* context = nullptr;
    Canberra api;

    // The library stays loaded: its sound backends keep threads and state of their own.
    ~State() {
        // A non-null context means that all the functions were bound, so destroy can be called.
        if (context) api.destroy(context);
    }

    void logOnce(const QString& reason) {
        if (failureLogged) return;
        failureLogged = true;
        qCInfo(logPlatform) << "the trash sound stays off:" << reason;
    }

    // The first call does the work and later calls repeat its answer. `tried` is set before the
    // first check, so an early return is final too.
    bool setUp() {
        if (tried) return context != nullptr;
        tried = true;
        const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        const char* pulseServer = std::getenv("PULSE_SERVER");
        // getenv gives null for an unset variable, and a std::string can't be built from null.
        if (!hasSoundOutput(runtimeDir ? runtimeDir : "", pulseServer ? pulseServer : "", soundDevices)) {
            logOnce(QStringLiteral("no sound server or playback device"));
            return false;
        }
        handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            logOnce(QString::fromLocal8Bit(::dlerror()));
            ::dlerror();  // frees the message now; this worker thread may end before glibc would
            return false;
        }
        // The chain stops at the first missing name and leaves the rest null; `context` is still
        // null then, so none of them gets called.
        if (!bind(handle, "ca_context_create", api.create) || !bind(handle, "ca_context_destroy", api.destroy) ||
            !bind(handle, "ca_context_change_props", api.changeProps) || !bind(handle, "ca_context_play", api.play) ||
            !bind(handle, "ca_context_cancel", api.cancel) || !bind(handle, "ca_strerror", api.strerror)) {
            logOnce(QStringLiteral("the sound library lacks a function"));
            return false;
        }
        if (const int error = api.create(&context); error != 0) {
            // Clears whatever a failed create left behind, because setUp and the destructor both
            // go by this pointer.
            context = nullptr;
            logOnce(QString::fromUtf8(api.strerror(error)));
            return false;
        }
        // The arguments are name and value pairs, and the null ends the list.
        api.changeProps(context, "application.name", "Quillmoor", "application.id", desktopId, nullptr);
        return true;
    }

    void play() {
        if (failedToPlay || !setUp()) return;
        api.cancel(context, soundID);
        const int error = api.play(context, soundID, "event.id", TrashSound::eventID, "event.description",
                                   "Moved to the Trash", nullptr);
        if (error != 0) {
            failedToPlay = true;
            logOnce(QString::fromUtf8(api.strerror(error)));
        }
    }
};

bool TrashSound::hasSoundOutput(const std::string& runtimeDir, const std::string& pulseServer,
                                const std::string& soundDevices) {
    namespace fs = std::filesystem;
    if (!pulseServer.empty()) return true;
    // Takes the errors that the filesystem calls would otherwise throw: a missing device folder
    // ends the loop below before its first round, and the answer is false.
    std::error_code error;
    if (!runtimeDir.empty()) {
        const fs::path runtime(runtimeDir);
        for (const char* socket : {"pulse/native", "pipewire-0"})
            if (fs::is_socket(runtime / socket, error)) return true;
    }
    // ALSA names playback devices pcmC<card>D<device>p.
    for (fs::directory_iterator it(soundDevices, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // "pcmC0D0p" passes, while the capture device "pcmC0D0c" fails on its last letter.
        if (name.starts_with("pcmC") && name.ends_with('p')) return true;
    }
    return false;
}

TrashSound::TrashSound(std::string library, std::string soundDevices)
    : queue_(std::make_unique<DispatchQueue>("quillmoor.sound", DispatchQueue::Kind::serial, QualityOfService::utility,
                                             0, DispatchQueue::ownedLimit)),
      state_(std::make_shared<State>()) {
    state_->library = std::move(library);
    state_->soundDevices = std::move(soundDevices);
}

// The queue is reset by hand since members are destroyed in reverse order, which would release
// state_ before it.
TrashSound::~TrashSound() {
    queue_.reset();  // runs what is queued (its items hold only the state), then ends its thread
}

void TrashSound::play() {
    queue_->async([state = state_] { state->play(); });
}

// The queue is serial, so this task runs after the plays queued before it. It writes to the local
// promise by reference, so the function must not return before the result is set.
bool TrashSound::settle() {
    std::promise<bool> done;
    auto ready = done.get_future();
    queue_->async([state = state_, &done] { done.set_value(state->setUp()); });
    return ready.get();
}

}  // namespace quillmoor::platform
