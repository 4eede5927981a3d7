// Preloaded into a client by tests, to stop it in the middle of moving
// files: every rename whose source path holds $GE_RENAME_PACER_MATCH waits
// $GE_RENAME_PACER_DELAY_MS first, and once done writes how many such
// renames are done to $GE_RENAME_PACER_COUNT_FILE, so the test can quit or
// kill the client after the move began and before it ended.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using RenameFunction = int (*)(const char*, const char*);

std::atomic<int> g_done{0};

void writeCount(int count) {
    const char* path = std::getenv("GE_RENAME_PACER_COUNT_FILE");
    if (!path || !*path) return;
    const std::string text = std::to_string(count) + "\n";
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
    static const RenameFunction real = reinterpret_cast<RenameFunction>(dlsym(RTLD_NEXT, "rename"));
    const char* match = std::getenv("GE_RENAME_PACER_MATCH");
    const bool paced = match && *match && from && std::strstr(from, match);
    if (paced) {
        const char* delay = std::getenv("GE_RENAME_PACER_DELAY_MS");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay ? std::atoi(delay) : 0));
    }
    const int result = real(from, to);
    if (paced) writeCount(++g_done);
    return result;
}
