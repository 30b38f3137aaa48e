// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell/application.h"

// Hands the arguments to runApplication and returns its exit code.
int main(int argc, char** argv) {
    return quillmoor::runApplication(argc, argv);
}
