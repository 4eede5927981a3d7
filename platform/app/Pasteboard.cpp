/*
 * Holds the one general pasteboard, created on first use of general().
 */
#include "app/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard board;
    return board;
}

}  // namespace platform
