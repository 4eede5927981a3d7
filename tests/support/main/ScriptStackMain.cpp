// The test runner's main: the tests run on a thread with the stack scripts
// need (scripting/lua-bindings/manual/LuaCStack.h), as the client's main
// loop does.
#include <gtest/gtest.h>

#include "scripting/lua-bindings/manual/LuaCStack.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return ge::lua::runOnScriptStack([] { return RUN_ALL_TESTS(); });
}
