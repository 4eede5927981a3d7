// Studio scenes from Lua: the scene reader builds a scene file's tree, finds
// objects by tag and can be destroyed and made again; the attribute,
// controller and render components as a script makes and reads them; and
// what a script can get wrong with each.
#include <gtest/gtest.h>

#include "StudioFiles.h"
#include "StudioLuaFixture.h"
#include "studio-scenes/SceneReader.h"

namespace ge::test {
namespace {

class SceneLua : public StudioLuaTest {
protected:
    void SetUp() override {
        StudioLuaTest::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(GE_TEST_FIXTURES) + "/studio/scenes");
        ok("reader = studio.SceneReader:getInstance()");
    }
    void TearDown() override {
        studio::SceneReader::destroyInstance();
        StudioLuaTest::TearDown();
    }
};

TEST_F(SceneLua, ReaderBuildsTheTreeOfEitherForm) {
    EXPECT_EQ(eval("studio.SceneReader:sceneReaderVersion()"), "1.0.0.0");
    EXPECT_EQ(eval("rawequal(reader, studio.SceneReader:getInstance())"), "true");
    for (const char* file : {"scene.json", "scene.csb"}) {
        SCOPED_TRACE(file);
        ok(std::string("root = reader:createNodeWithSceneFile('") + file + "'); scene:addChild(root)");
        EXPECT_EQ(eval("tolua.type(root)"), "ge.Node");
        EXPECT_EQ(eval("reader:getNodeByTag(5):getName()"), "hero");
        EXPECT_EQ(eval("rawequal(reader:getNodeByTag(-1), root)"), "true");
        EXPECT_EQ(eval("reader:getNodeByTag(12345)"), "nil");
        ok("stats = reader:getNodeByTag(5):getComponent('stats')");
        EXPECT_EQ(eval("tolua.type(stats) .. ' ' .. stats:getInt('hp') .. ' ' .. stats:getString('title')"),
                  "studio.ComAttribute 9 Ogre");
        // A controller reads nothing from the file, so it keeps its class name.
        EXPECT_EQ(eval("tolua.type(reader:getNodeByTag(5):getComponent('GEComController'))"), "studio.ComController");
        ok("scene:removeChild(root); root = nil");
    }
    // The attach mode is taken per call and not kept (the reader's field stays 0).
    ok("root = reader:createNodeWithSceneFile('scene.json', 1)");
    EXPECT_EQ(eval("tolua.type(root)"), "ge.Node");
    EXPECT_EQ(eval("reader:getAttachComponentType()"), "0");
    EXPECT_EQ(eval("reader:createNodeWithSceneFile('scene.xml')"), "nil");
    EXPECT_EQ(eval("reader:createNodeWithSceneFile('missing.json')"), "nil");
}

TEST_F(SceneLua, DestroyEmptiesTheScriptsBox) {
    ok("reader:createNodeWithSceneFile('scene.json'); studio.SceneReader:destroyInstance()");
    EXPECT_NE(run("return reader:getNodeByTag(5)"), "");  // the old box no longer reaches the reader
    ok("fresh = studio.SceneReader:getInstance()");
    EXPECT_EQ(eval("fresh:getNodeByTag(5)"), "nil");
    EXPECT_EQ(eval("fresh:getAttachComponentType()"), "0");
}

// A scene whose UI component holds a custom widget whose create function
// destroys the scene reader: the read runs to its end on the reader it
// started with, and the next getInstance gives a fresh reader.
TEST_F(SceneLua, ACreateFunctionDestroysTheReaderDuringItsRead) {
    files.write("custom.json", kCustom);
    files.write("ui-scene.json", R"({"classname":"GENode","name":"root","gameobjects":[
        {"classname":"GENode","name":"panel","objecttag":4,"components":[
            {"classname":"GUIComponent","name":"ui","fileData":{"path":"custom.json","resourceType":0}}]},
        {"classname":"GENode","name":"after","objecttag":5}]})");
    ok(R"(
        heard = {}
        studio.CustomGUIReader:create('MyW', function()
            studio.SceneReader:destroyInstance()
            hear(rawequal(reader, studio.SceneReader:getInstance()))
            return geui.Button:create()
        end, nil)
        root = reader:createNodeWithSceneFile('ui-scene.json')
    )");
    EXPECT_EQ(heard(), "true,true");
    EXPECT_EQ(eval("root:getChildByName('after') ~= nil"), "true");
    EXPECT_EQ(eval("rawequal(reader, studio.SceneReader:getInstance())"), "false");
    EXPECT_EQ(eval("studio.SceneReader:getInstance():createNodeWithSceneFile('scene.json'):getName()"), "root");
}

TEST_F(SceneLua, AttributeReadsWithDefaultsAndFiles) {
    ok(R"(
        a = studio.ComAttribute:create()
        a:setInt('x', 3); a:setFloat('f', 2.5); a:setBool('b', true); a:setString('s', 't')
    )");
    EXPECT_EQ(eval("a:getInt('x') .. ' ' .. a:getFloat('f') .. ' ' .. tostring(a:getBool('b')) .. ' ' .. a:getString('s')"),
              "3 2.5 true t");
    EXPECT_EQ(eval("a:getInt('none', 7) .. ' ' .. a:getFloat('none') .. ' [' .. a:getString('none') .. '] ' .. "
                   "tostring(a:getBool('none'))"),
              "7 0 [] false");
    EXPECT_EQ(eval("a:parse('attr.json')"), "true");
    EXPECT_EQ(eval("a:getInt('hp') .. ' ' .. a:getFloat('speed') .. ' ' .. tostring(a:getBool('boss')) .. ' ' .. "
                   "a:getString('title')"),
              "9 1.5 true Ogre");
    EXPECT_EQ(eval("a:parse('missing.json')"), "false");
    EXPECT_EQ(eval("tolua.type(studio.ComAttribute:createInstance())"), "studio.ComAttribute");
}

TEST_F(SceneLua, ControllerAndRenderComponents) {
    ok(R"(
        holder = ge.Node:create()
        render = studio.ComRender:create(holder, 'look')
        c1 = studio.ComController:create()
        c2 = studio.ComController:new()
    )");
    EXPECT_EQ(eval("tolua.type(render) .. ' ' .. tostring(rawequal(render:getNode(), holder))"),
              "studio.ComRender true");
    EXPECT_EQ(eval("tolua.type(c1) .. ' ' .. tolua.type(c2)"), "studio.ComController studio.ComController");
    EXPECT_EQ(eval("studio.ComRender:create():getNode()"), "nil");
    // A render component on a node draws its node there.
    ok("owner = ge.Node:create(); scene:addChild(owner); owner:addComponent(render)");
    EXPECT_EQ(eval("rawequal(holder:getParent(), owner)"), "true");
}

TEST_F(SceneLua, Misuse) {
    // setTarget takes any one value and only clears the trigger callback.
    ok("reader:setTarget(function() end); reader:setTarget(nil)");
    expectErrors({
        {"reader:getNodeByTag('x')",
         "invalid arguments in function 'lua_ge_studio_SceneReader_getNodeByTag': argument 1 is a string;"
         " it takes (int)"},
        {"reader:createNodeWithSceneFile({})",
         "invalid arguments in function 'lua_ge_studio_SceneReader_createNodeWithSceneFile': argument 1 is a table;"
         " it takes (string, int)"},
        {"studio.ComAttribute.getInt(ge.Node:create(), 'x')",
         "invalid 'self' in function 'lua_ge_studio_ComAttribute_getInt'"},
        {"studio.ComRender:create(5, 6)",
         "studio.ComRender:create: argument 1 is a number, which fits none of its forms () | (Node, string)"},
        {"studio.ComRender:create():setNode(5)",
         "invalid arguments in function 'lua_ge_studio_ComRender_setNode': argument 1 is a number;"
         " it takes (Node)"},
    });
    ok("studio.ComRender:create():setNode(nil)");
    EXPECT_EQ(eval("reader:createNodeWithSceneFile(nil)"), "nil");
    // A scene attached with an unknown mode behaves as mode 1.
    EXPECT_EQ(eval("tolua.type(reader:createNodeWithSceneFile('scene.json', 77))"), "ge.Node");
}

}  // namespace
}  // namespace ge::test
