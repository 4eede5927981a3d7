#pragma once
// Where the tests find their fixtures and the source tree. Included into every
// test file by the build; the paths live in one compiled file only.
namespace ge::test {
const char* fixturesRoot();
const char* sourceRoot();
}  // namespace ge::test

#define GE_TEST_FIXTURES ::ge::test::fixturesRoot()
#define GE_SOURCE_DIR ::ge::test::sourceRoot()
