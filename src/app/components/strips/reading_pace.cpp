// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/reading_pace.h"

#include <algorithm>
#include <cmath>

#include "app/app_context.h"

namespace quillmoor {

ReadingPace::ReadingPace(Clock clock) {
    setClock(std::move(clock));
}

void ReadingPace::setClock(Clock clock) {
    // Without the app's clock (a model made alone), the steady clock it stands for.
    clock_ = clock ? std::move(clock) : Clock(&AppContext::steadySeconds);
}

bool ReadingPace::offer(const QString& value, bool last) {
    // The end is said once: a figure that still settles after it (the bytes freed) is only shown.
    if (value == said_ || ended_) return false;
    const double now = clock_();
    if (saidAny_ && !last && now - saidAt_ < interval) return false;
    said_ = value;
    saidAt_ = now;
    saidAny_ = true;
    ended_ = last;
    return true;
}

void ReadingPace::restart() {
    said_.clear();
    saidAny_ = false;
    ended_ = false;
}

void ReadingPace::hold() {
    saidAt_ = clock_();
    saidAny_ = true;
}

double ReadingPace::dueIn() const {
    return saidAny_ ? std::max(0.0, saidAt_ + interval - clock_()) : 0.0;
}

std::chrono::milliseconds ReadingPace::heldBackFor(const QString& value) const {
    if (ended_ || value == said_) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::llround(std::ceil(dueIn() * 1000)));
}

}  // namespace quillmoor
