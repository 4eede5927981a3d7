#pragma once
// A second client holding a store's lock (core/SharedStore.h: an exclusive
// flock on the store's folder) as one does that is stopped inside its
// write: it takes the lock and keeps it until it is killed. The child only
// makes system calls: a child forked from a process with other threads
// must not allocate (another thread may have held the allocator's lock).
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "ForkedChildren.h"

namespace ge::test {

// The holder's id once it holds the lock on the folder of `storePath`, or
// -1 (also when it did not say so within 10 s). `children` kills it at the
// latest when it ends.
inline pid_t startHoldingStoreLock(ForkedChildren& children, const std::string& storePath) {
    const std::string folder = storePath.substr(0, storePath.rfind('/'));
    int locked[2];
    if (::pipe(locked) != 0) return -1;
    const pid_t holder = children.start([&] {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(locked[1], "l", 1) != 1) return 2;
        for (;;) ::pause();
    });
    ::close(locked[1]);
    pollfd said{locked[0], POLLIN, 0};
    char byte = 0;
    const bool held = holder > 0 && ::poll(&said, 1, 10000) == 1 && ::read(locked[0], &byte, 1) == 1;
    ::close(locked[0]);
    return held ? holder : -1;
}

}  // namespace ge::test
