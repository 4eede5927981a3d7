// The run-time configuration and the launch that reads it.
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "TestSupport.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "platform-linux/GLView.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"
#include "platform-linux/FileUtilsLinux.h"
#include "platform-linux/GEDirectorCaller.h"
#include "platform-linux/Screen.h"
#include "runtime/RuntimeConfig.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"

namespace {

// Fixture that points the file utilities at a temporary bundle. The configuration is a single
// shared instance that reads config.json when it is first asked for, so a test writes the file
// before calling getInstance and destroys the instance to have a changed file read.
class RuntimeConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ge::setLogToStdout(false);
        // An instance left from an earlier test would hide the file this one writes.
        RuntimeConfig::destroyInstance();
        // The resource root is set through the Linux class, hence the cast and the check that it
        // succeeded.
        files = dynamic_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
        ASSERT_NE(files, nullptr);
        savedRoot = files->getResourceRoot();
        files->setResourceRoot(bundle.str());
    }

    void TearDown() override {
        // Drops the values read from the temporary bundle, so that they do not reach later tests.
        RuntimeConfig::destroyInstance();
        files->setResourceRoot(savedRoot);
        ge::setLogToStdout(true);
    }

    // Not owned by the fixture. The launch test replaces it, because the shared instance is ended
    // there.
    ge::FileUtilsLinux* files = nullptr;
    std::string savedRoot;
    // As a member it exists before SetUp takes its path and is destroyed only after TearDown.
    ge::test::TempDir bundle;
};

TEST_F(RuntimeConfigTest, WithoutAFileTheDefaultsApplySilently) {
    // Must be in place before the first getInstance, since that call looks for the file and would
    // log.
    ge::test::LogCapture log;
    RuntimeConfig* config = RuntimeConfig::getInstance();
    EXPECT_EQ(RuntimeConfig::getInstance(), config);
    EXPECT_EQ(config->getInitViewSize(), ge::Size(1136, 640));
    EXPECT_EQ(config->getEntryFile(), "src/main.lua");
    EXPECT_EQ(config->getViewName(), "ge-client");
    EXPECT_FALSE(config->isLandscape());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(RuntimeConfigTest, ReadsInitCfgFromTheBundle) {
    // Keys beside init_cfg, such as other, have no effect. 1136.5 has an exact float form, so the
    // sizes can be compared directly.
    bundle.write("config.json", R"({"other": 1, "init_cfg": {"width": 640, "height": 1136.5, "name": "game",
                                     "entry": "src/boot.lua", "isLandscape": true}})");
    RuntimeConfig* config = RuntimeConfig::getInstance();
    EXPECT_EQ(config->getInitViewSize(), ge::Size(640, 1136.5f));
    EXPECT_EQ(config->getViewName(), "game");
    EXPECT_EQ(config->getEntryFile(), "src/boot.lua");
    EXPECT_TRUE(config->isLandscape());

    // Made again after being destroyed, from the file as it is then.
    RuntimeConfig::destroyInstance();
    bundle.write("config.json", R"({"init_cfg": {"isLandscape": false}})");
    EXPECT_FALSE(RuntimeConfig::getInstance()->isLandscape());
}

TEST_F(RuntimeConfigTest, WhatCannotBeUsedFallsBackToTheDefaultsWithALogLine) {
    struct Case {
        const char* text;
        const char* logged;  // "" when nothing is
        float width;
        bool landscape;
    };
    // Text that cannot be parsed loses everything, even a readable isLandscape before the error. A
    // bad value loses only itself: width -5 falls back to 1136 while landscape stays true, and
    // "yes" leaves the width of 320 in force. 1e300 is positive but beyond the range of a float.
    const Case cases[] = {
        {"", "config.json is not valid JSON", 1136, false},
        {R"({"init_cfg": {"isLandscape": true,})", "config.json is not valid JSON", 1136, false},
        {R"({"init_cfg": {"isLandscape": true}} trailing)", "config.json is not valid JSON", 1136, false},
        {"[1, 2]", "config.json is not a JSON object", 1136, false},
        {R"({"init_cfg": "landscape"})", "\"init_cfg\" is not an object", 1136, false},
        {R"({"init_cfg": {"isLandscape": "yes", "width": 320}})", "\"isLandscape\" is not true or false", 320, false},
        {R"({"init_cfg": {"width": -5, "isLandscape": true}})", "\"width\" is not a positive number", 1136, true},
        {R"({"init_cfg": {"width": 1e300}})", "\"width\" is not a positive number", 1136, false},
        {R"({"init_cfg": {"width": "800"}})", "\"width\" is not a positive number", 1136, false},
        {R"({"init_cfg": {"entry": ""}})", "\"entry\" is not a non-empty string", 1136, false},
        {R"({"something_else": {}})", "", 1136, false},
    };
    for (const Case& c : cases) {
        RuntimeConfig::destroyInstance();
        bundle.write("config.json", c.text);
        // Made anew for each case, so that lines logged by an earlier one cannot decide this one.
        ge::test::LogCapture log;
        RuntimeConfig* config = RuntimeConfig::getInstance();
        EXPECT_EQ(config->getInitViewSize().width, c.width) << c.text;
        EXPECT_EQ(config->getInitViewSize().height, 640) << c.text;
        EXPECT_EQ(config->isLandscape(), c.landscape) << c.text;
        EXPECT_EQ(config->getEntryFile(), "src/main.lua") << c.text;
        if (*c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.text;
        } else {
            EXPECT_TRUE(log.lines().empty()) << c.text;
        }
    }
}

TEST_F(RuntimeConfigTest, NestingIsBounded) {
    const std::string deep = R"({"init_cfg": {"width": 320, "extra": )";
    // The root object and init_cfg are levels 1 and 2, so 998 arrays reach exactly level 1000.
    bundle.write("config.json", deep + std::string(998, '[') + std::string(998, ']') + "}}");
    EXPECT_EQ(RuntimeConfig::getInstance()->getInitViewSize().width, 320);

    // The first text is never closed; the second is well formed and only too deep. Both must stop
    // at the same limit.
    for (const std::string& text : {std::string(150000, '['), deep + std::string(150000, '[') + std::string(150000, ']') + "}}"}) {
        RuntimeConfig::destroyInstance();
        bundle.write("config.json", text);
        ge::test::LogCapture log;
        // In the second text the width of 320 comes before the deep part, yet nothing of it is
        // kept.
        EXPECT_EQ(RuntimeConfig::getInstance()->getInitViewSize().width, 1136);
        EXPECT_TRUE(log.contains("config.json is not valid JSON (nesting deeper than 1000 levels (at byte "));
    }
}

// The launch takes the first view and the entry script from the
// configuration and registers the game's modules before md5 and json.
TEST_F(RuntimeConfigTest, TheLaunchFollowsTheConfiguration) {
    ge::test::TempDir writable;
    const std::string savedWritable = files->getWritablePath();
    files->setWritablePath(writable.str());
    const ge::Rect savedBounds = ge::Screen::getMainScreenBounds();
    const float savedScale = ge::Screen::getMainScreenScale();
    // Differs from the configured 96 by 48, so a view sized from the screen would fail the check
    // below.
    ge::Screen::setMainScreen(ge::Size(320, 568), 1.0f);
    bundle.write("config.json", R"({"init_cfg": {"width": 96, "height": 48, "entry": "src/boot.lua"}})");
    // The script stores its findings in a global that can be read after the launch. If pmx, md5 or
    // json were registered only after it ran, indexing that name would raise an error and modules
    // would stay unset.
    bundle.write("src/boot.lua",
                 "modules = table.concat({type(pmx.Sdk.openLogin), type(md5.sum), type(json.encode),"
                 " type(json.null)}, ',')");
    {
        AppDelegate app;
        app.initGLContextAttrs();
        EXPECT_EQ(app.run(), 0);
        ge::GLView* view = ge::Director::getInstance()->getOpenGLView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getFrameSize(), ge::Size(96, 48));

        auto* engine = dynamic_cast<ge::LuaEngine*>(ge::ScriptEngineManager::getInstance()->getScriptEngine());
        ASSERT_NE(engine, nullptr);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "modules");
        EXPECT_STREQ(lua_tostring(L, -1), "function,function,function,userdata");
        lua_pop(L, 1);

        // The Director is ended and stepped once while app still exists; the clean-up after this
        // block runs when app is already destroyed.
        ge::Director::getInstance()->end();
        ge::GEDirectorCaller::runStepped(1, 0);
    }
    ge::Screen::setMainScreen(savedBounds.size, savedScale);
    // Purging the Director ended the file utilities too.
    files = dynamic_cast<ge::FileUtilsLinux*>(ge::FileUtils::getInstance());
    // TearDown sets the root through files, so it must hold the new instance, not the one SetUp
    // found.
    ASSERT_NE(files, nullptr);
    files->setSearchPaths({});
    files->setWritablePath(savedWritable);
}

}  // namespace
