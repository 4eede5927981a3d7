#pragma once
// The clip the build makes beside the test program (tests/CMakeLists.txt):
// one second, 10 frames a second, red for the first half, blue for the second.
#include <unistd.h>

#include <climits>
#include <string>

namespace videotest {

inline std::string clipPath() {
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/fixtures/video/colours.mp4";
}

}  // namespace videotest
