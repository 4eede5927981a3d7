#pragma once
// The bundle fixtures written by tools/fixtures/make_bundle_fixtures.py.
#include <fstream>
#include <sstream>
#include <string>

namespace ge::test {

// The bytes of tests/fixtures/bundles/<relative>; empty when it is missing.
inline std::string bundleFixture(const std::string& relative) {
    std::ifstream in(std::string(GE_TEST_FIXTURES) + "/bundles/" + relative, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace ge::test
