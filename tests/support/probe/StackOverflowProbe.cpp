// Runs out of the main thread's stack with the client's fatal-signal lines
// installed (frameworks/runtime-src/app-linux/FatalSignals.cpp): the line
// must still reach standard error, written on the alternate stack.
//   ge_stack_overflow_probe
#include <cstdio>

#include "FatalSignals.h"

namespace {

// Each call keeps a kilobyte the next one reads, so no call can be folded
// into a loop; `remaining` (far more than any stack holds) only keeps the
// recursion from being endless in the compiler's eyes.
unsigned long descend(const volatile char* below, unsigned long remaining) {
    volatile char frame[1024];
    frame[0] = below ? below[0] : 1;
    if (remaining == 0) return frame[0];
    return descend(frame, remaining - 1) + frame[0];
}

}  // namespace

int main() {
    reportFatalSignals();
    std::printf("%lu\n", descend(nullptr, ~0UL));
    return 0;
}
