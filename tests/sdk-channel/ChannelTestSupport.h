#pragma once
// What the channel SDK's tests share: the codec's test key table (written by
// tests/fixtures/codec/oracle.py), fixture reading, JSON comparison and
// shell commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "channel/core/ChannelSettings.h"
#include "core/Value.h"
#include "foundation/Json.h"

namespace channeltest {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string codecFixture(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/codec/" + name;
}

inline void useTestKeys() { ChannelSettings::set({readFile(codecFixture("keys.txt"))}); }

// The compact, key-sorted JSON of a value, or "nil".
inline std::string jsonOf(const std::optional<ge::Value>& value) {
    if (!value) return "nil";
    return platform::json::write(*value, false).value_or("unwritable");
}

inline ge::Value parse(const std::string& json) {
    std::optional<ge::Value> value = platform::json::read(json);
    EXPECT_TRUE(value.has_value()) << json;
    return value.value_or(ge::Value());
}

// Runs a shell command; what it printed to standard output, and its status.
struct CommandResult {
    std::string output;
    int status = -1;
};

inline CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    result.status = pclose(pipe);
    return result;
}

}  // namespace channeltest
