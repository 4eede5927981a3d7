#pragma once
// Runs the client executable (ge-client, built beside the tests) as a
// process and collects what it prints.
#include <filesystem>
#include <string>

namespace ge::test {

struct ClientRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string output;  // standard output and error together (runClient), or standard output alone
    std::string errors;  // standard error (runClientSeparately only)
};

// <build>/frameworks/runtime-src/app-linux/ge-client, found from the test's
// own executable in <build>/tests.
std::filesystem::path clientPath();

// Runs the client with `arguments` (shell words), with `environment`
// assignments (shell words such as "A=1" or "env -u B") placed before it.
ClientRun runClient(const std::string& arguments, const std::string& environment = "");
// The same, keeping standard output and standard error apart.
ClientRun runClientSeparately(const std::string& arguments, const std::string& environment = "");

}  // namespace ge::test
