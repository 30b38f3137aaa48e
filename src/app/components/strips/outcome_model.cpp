// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/strips/outcome_model.h"

namespace quillmoor {

// Maps the optional tone to the word QML binds to, empty when there is none. New content equal to
// the old is dropped, so the one signal shared by the properties means a real difference.
QString toneName(std::optional<OutcomeStrip::Tone> tone) {
    if (!tone) return {};
    switch (*tone) {
        case OutcomeStrip::Tone::done:
            return QStringLiteral("done");
        case OutcomeStrip::Tone::warning:
            return QStringLiteral("warning");
        case OutcomeStrip::Tone::undone:
            return QStringLiteral("undone");
    }
    return {};
}

void OutcomeModel::setContent(OutcomeStrip content) {
    if (content == content_) return;
    content_ = std::move(content);
    emit changed();
}

QString OutcomeModel::tone() const {
    return toneName(content_.tone);
}

}  // namespace quillmoor
