/*
 * Checks from Lua that creating a 3D animation twice from the same path and name gives equal
 * objects, that leaving the name out gives the first in the file, and that an unknown name or
 * missing file gives nil.
 */
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "TestSupport.h"

namespace ge::test {
namespace {

class Animation3DBindings : public LuaTest {};

TEST_F(Animation3DBindings, CreateGivesTheCachedAnimationOrNil) {
    TempDir dir;
    const std::string path = dir.write(
        "model.c3t", R"({"version":"0.5","animations":[{"id":"walk","length":2.5},{"id":"run","length":1}]})");
    ok("path = '" + path + "'");
    ok("walk = ge.Animation3D:create(path, 'walk')");
    EXPECT_EQ(eval("walk:getDuration()"), "2.5");
    EXPECT_EQ(eval("ge.Animation3D:create(path, 'walk') == walk"), "true");
    EXPECT_EQ(eval("ge.Animation3D:create(path):getDuration()"), "2.5");  // no name: the first
    EXPECT_EQ(eval("ge.Animation3D:create(path, 'run'):getDuration()"), "1");
    LogCapture capture;
    EXPECT_EQ(eval("ge.Animation3D:create(path, 'jump')"), "nil");
    EXPECT_EQ(eval("ge.Animation3D:create(path .. '.none.c3b', 'walk')"), "nil");
    // A table as the name raises a script error, so run gives a non-empty text instead of nil.
    EXPECT_NE(run("ge.Animation3D:create(5, {})"), "");
}

}  // namespace
}  // namespace ge::test
