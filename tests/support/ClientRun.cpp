/*
 * Runs the ge-client binary from the test's own build tree through the shell and returns its exit
 * code and output, with stderr merged in or kept apart.
 */
#include "ClientRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ge::test {

// Climbs two directories from the running executable, so /b/tests/t gives
// /b/frameworks/runtime-src/app-linux/ge-client.
std::filesystem::path clientPath() {
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return self.parent_path().parent_path() / "frameworks" / "runtime-src" / "app-linux" / "ge-client";
}

namespace {

ClientRun run(const std::string& command) {
    ClientRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), count);
    const int status = pclose(pipe);
    // WEXITSTATUS means something only after a normal exit; a shell ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

ClientRun runClient(const std::string& arguments, const std::string& environment) {
    // Only the path is quoted; the shell splits and expands the arguments and environment.
    return run(environment + " '" + clientPath().string() + "' " + arguments + " 2>&1");
}

ClientRun runClientSeparately(const std::string& arguments, const std::string& environment) {
    char name[] = "/tmp/ge-client-stderr-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    // Only the reserved name is needed, as the shell reopens the file itself.
    close(fd);
    ClientRun result = run(environment + " '" + clientPath().string() + "' " + arguments + " 2>'" + name + "'");
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    result.errors = text.str();
    std::remove(name);
    return result;
}

}  // namespace ge::test
