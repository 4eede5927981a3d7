#pragma once
// The studio and ui modules registered on a Lua engine drawing into a
// headless 64 x 64 view. Files a test writes go to a temporary resource
// root; the studio and armature fixtures are on the search paths. The
// studio singletons go before the engine reset, so that what they hold is
// released while the engine still stands.
#include <string>

#include "LuaFrameSupport.h"
#include "armature/ArmatureDataManager.h"
#include "core/FileUtils.h"
#include "scripting/lua-bindings/manual/LuaModules.h"
#include "studio/ActionManagerEx.h"
#include "studio/GUIReader.h"
#include "studio-base/DictionaryHelper.h"
#include "studio-nodes/CSLoader.h"

namespace ge::test {

class StudioLuaTest : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return files.str(); }

    void SetUp() override {
        LuaFrameTest::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/studio");
        FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/armature");
        FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/sprite");
        lua::register_studio_module(L);
        lua::register_ui_module(L);
        ok("heard = {}; function hear(...) local t = {} for i = 1, select('#', ...) do "
           "t[i] = tostring((select(i, ...))) end heard[#heard + 1] = table.concat(t, ' ') end\n"
           "scene = ge.Scene:create(); ge.Director:getInstance():replaceScene(scene)");
        frame();
    }

    void TearDown() override {
        CSLoader::destroyInstance();
        studio::ActionManagerEx::destroyInstance();
        studio::GUIReader::destroyInstance();
        studio::ArmatureDataManager::destroyInstance();
        studio::DictionaryHelper::destroyInstance();
        LuaFrameTest::TearDown();
    }

    std::string heard() { return eval("table.concat(heard, ',')"); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    struct Case {
        const char* code;      // a chunk
        std::string expected;  // the text it raises ("" for none)
    };
    void expectErrors(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
    }

    TempDir files;
};

// "<name> has wrong number of arguments: <count>, was expecting <expected>"
// and `tail` (" \n" instance functions, "\n " class functions, "" overloaded
// class functions).
inline std::string countText(const std::string& name, int count, int expected, const char* tail) {
    return name + " has wrong number of arguments: " + std::to_string(count) + ", was expecting " +
           std::to_string(expected) + tail;
}

}  // namespace ge::test
