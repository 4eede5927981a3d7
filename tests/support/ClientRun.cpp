#include "ClientRun.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace ge::test {

std::filesystem::path clientPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "frameworks" / "runtime-src" / "app-linux" / "ge-client";
}

ClientRun runClient(const std::string& arguments, const std::string& environment) {
    ClientRun result;
    const std::string command = environment + " '" + clientPath().string() + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace ge::test
