// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/backend/build_info.h"

namespace quillmoor {

std::string_view BuildInfo::version() {
    return QUILLMOOR_VERSION;
}

}  // namespace quillmoor
