// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWindow;

namespace quillmoor {

// Shows `window` (out of the minimised state), raises it and asks for the input focus.
void bringForward(QWindow& window);

}  // namespace quillmoor
