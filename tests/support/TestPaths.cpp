/*
 * Gives two path macros, defined outside these sources, to callers as plain functions.
 */
#include "TestPaths.h"

namespace ge::test {
const char* fixturesRoot() { return GE_TEST_FIXTURES_PATH; }
const char* sourceRoot() { return GE_SOURCE_DIR_PATH; }
}  // namespace ge::test
