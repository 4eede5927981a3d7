#pragma once
// A second client holding a store's lock (core/SharedStore.h) as one does
// that is stopped inside its write: it takes the lock and keeps it until it
// is killed.
#include <unistd.h>

#include <string>

#include "ForkedChildren.h"
#include "core/SharedStore.h"

namespace ge::test {

// The holder's id once it holds the lock on the folder of `storePath`, or
// -1. `children` kills it at the latest when it ends.
inline pid_t startHoldingStoreLock(ForkedChildren& children, const std::string& storePath) {
    int locked[2];
    if (::pipe(locked) != 0) return -1;
    const pid_t holder = children.start([&] {
        ::close(locked[0]);
        ge::StoreLock lock(storePath, 0);
        if (!lock.held() || ::write(locked[1], "l", 1) != 1) return 2;
        for (;;) ::pause();
    });
    ::close(locked[1]);
    char byte = 0;
    const bool held = holder > 0 && ::read(locked[0], &byte, 1) == 1;
    ::close(locked[0]);
    return held ? holder : -1;
}

}  // namespace ge::test
