// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/storage/size_node_lookup.h"

#include <string>

#include "support/path_text.h"

namespace quillmoor {

// Walks down a size tree one path component at a time, matching children by their full path, and
// gives up at the first component without a match.
const SizeNode* nodeAt(const SizeNode& node, std::string_view relative) {
    const SizeNode* current = &node;
    std::string running = node.path;
    for (const std::string_view component : pathComponents(relative)) {
        // From a node at /data, "a//b" looks for /data/a among its children, then for /data/a/b
        // among the children of that one.
        running += '/';
        running += component;
        const SizeNode* next = nullptr;
        for (const SizeNode& child : current->children) {
            if (child.path == running) {
                next = &child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return current;
}

}  // namespace quillmoor
