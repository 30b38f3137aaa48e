// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound played after items are moved to the Trash: "trash-empty" of the desktop's sound theme,
// through libcanberra. The library is loaded at run time, so a system without it (or without a
// sound server or the sound theme) builds and runs the same and simply stays silent; the first
// failure is logged, later ones are not. A machine with no sound server and no playback device is
// found out before the library is loaded, and a sound that failed once is not tried again: the
// library's backends write lines of their own to stderr on every failed attempt.
//
// Thread: play() may be called from any thread; the library is driven from one serial queue, so
// the caller never waits for a sound server. Destroying the sound waits at most half a second for
// what was queued (a sound server that hangs is logged and left behind).

#include <memory>
#include <string>

namespace quillmoor {
class DispatchQueue;
}

namespace quillmoor::platform {

class TrashSound {
public:
    static constexpr const char* eventID = "trash-empty";
    static constexpr const char* defaultLibrary = "libcanberra.so.0";

    // `soundDevices` is where ALSA's devices are looked for (tests point it elsewhere).
    explicit TrashSound(std::string library = defaultLibrary, std::string soundDevices = "/dev/snd");
    ~TrashSound();
    TrashSound(const TrashSound&) = delete;
    TrashSound& operator=(const TrashSound&) = delete;

    // Whether a sound can go anywhere: a PulseAudio or PipeWire socket under `runtimeDir` (the
    // XDG runtime folder; empty for none), `pulseServer` (PULSE_SERVER) set, or an ALSA playback
    // device ("pcmC0D0p") in `soundDevices` (/dev/snd).
    static bool hasSoundOutput(const std::string& runtimeDir, const std::string& pulseServer,
                               const std::string& soundDevices);

    // Stops the sound if it still plays, then starts it from the beginning; nothing when the
    // sound can't be played.
    void play();
    // Waits until the requests so far were handed to the library; true when the library and its
    // context could be set up (tests).
    bool settle();

private:
    struct State;
    std::unique_ptr<DispatchQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace quillmoor::platform
