// Node and scene functions around programs, physics, batches and screen
// captures from Lua: a node's GL program and program state, the physics
// getters while no physics is built, a batch node's descendants and blend
// function, ge.utils.captureScreen writing the frame into the writable folder
// and ge.utils.findChildren.
#include <filesystem>

#include "LuaFrameSupport.h"
#include "TestSupport.h"
#include "platform-linux/FileUtilsLinux.h"
#include "renderer/Image.h"
#include "scene/Scene.h"
#include "scene/SpriteBatchNode.h"

namespace ge::test {
namespace {

class NodeExtrasBindings : public LuaFrameTest {
protected:
    // A scene of one full-window colour, drawn once.
    void runColour(const char* colour) {
        ok(std::string("scene = ge.Scene:create(); scene:addChild(ge.LayerColor:create(") + colour + "))");
        Director::getInstance()->runWithScene(global<Scene>("scene"));
        frame();  // the first frame after the start is skipped
        frame();
    }

    int functionReferences() { return registryCount(TOLUA_REFID_FUNCTION_MAPPING); }
};

TEST_F(NodeExtrasBindings, PhysicsGettersAreNilWithoutPhysics) {
    EXPECT_EQ(eval("select('#', ge.Scene:create():getPhysicsWorld())"), "1");
    EXPECT_EQ(eval("ge.Scene:create():getPhysicsWorld()"), "nil");
    EXPECT_EQ(eval("ge.Node:create():getPhysicsBody()"), "nil");
    EXPECT_EQ(eval("ge.Sprite:create('red2.png'):getPhysicsBody()"), "nil");
    EXPECT_EQ(run("ge.Scene.getPhysicsWorld(ge.Node:create())"),
              "invalid 'self' in function 'lua_ge_Scene_getPhysicsWorld'");
}

TEST_F(NodeExtrasBindings, ProgramsAndProgramStatesPassBetweenNodes) {
    ok("sprite = ge.Sprite:create('red2.png'); node = ge.Node:create(); other = ge.Node:create()");
    EXPECT_EQ(eval("node:getGLProgram()"), "nil");
    EXPECT_EQ(eval("node:getGLProgramState()"), "nil");
    EXPECT_EQ(eval("tolua.type(sprite:getGLProgram())"), "ge.GLProgram");
    EXPECT_EQ(eval("tolua.type(sprite:getGLProgramState())"), "ge.GLProgramState");
    EXPECT_EQ(eval("rawequal(sprite:getGLProgram(), sprite:getGLProgram())"), "true");

    ok("node:setGLProgram(sprite:getGLProgram())");
    EXPECT_EQ(eval("rawequal(node:getGLProgram(), sprite:getGLProgram())"), "true");
    EXPECT_EQ(eval("tolua.type(node:getGLProgramState())"), "ge.GLProgramState");
    ok("other:setGLProgramState(sprite:getGLProgramState())");
    EXPECT_EQ(eval("rawequal(other:getGLProgramState(), sprite:getGLProgramState())"), "true");
    ok("node:setGLProgram(nil); other:setGLProgramState(nil)");
    EXPECT_EQ(eval("node:getGLProgram()"), "nil");
    EXPECT_EQ(eval("other:getGLProgramState()"), "nil");

    EXPECT_EQ(run("node:setGLProgram(sprite)"),
              "invalid arguments in function 'lua_ge_Node_setGLProgram': argument 1 is a ge.Sprite;"
              " it takes (GLProgram)");
    EXPECT_EQ(run("node:setGLProgramState(sprite:getGLProgram())"),
              "invalid arguments in function 'lua_ge_Node_setGLProgramState': argument 1 is a ge.GLProgram;"
              " it takes (GLProgramState)");
}

// A red sprite given the program of a grey one draws grey.
TEST_F(NodeExtrasBindings, AProgramTakenFromAnotherSpriteIsTheOneThatDraws) {
    ok("scene = ge.Scene:create()\n"
       "plain = ge.Sprite:create('red2.png'); plain:setScale(16); plain:setPosition(16, 32); scene:addChild(plain)\n"
       "grey = ge.Sprite:create('red2.png'); grey:setGrey(true)\n"
       "plain2 = ge.Sprite:create('red2.png'); plain2:setScale(16); plain2:setPosition(48, 32); scene:addChild(plain2)\n"
       "plain2:setGLProgram(grey:getGLProgram())");
    Director::getInstance()->runWithScene(global<Scene>("scene"));
    frame();
    frame();
    EXPECT_EQ(pixel(16, 32), (RGBA{255, 0, 0, 255}));
    RGBA drawn = pixel(48, 32);
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_EQ(drawn[1], drawn[2]);
    EXPECT_GT(drawn[0], 0);
    EXPECT_LT(drawn[0], 255);
}

TEST_F(NodeExtrasBindings, BatchDescendantsInAtlasOrder) {
    ok("batch = ge.SpriteBatchNode:create('quadrants16.png')\n"
       "local texture = batch:getTexture()\n"
       "a = ge.Sprite:createWithTexture(texture); b = ge.Sprite:createWithTexture(texture)\n"
       "c = ge.Sprite:createWithTexture(texture)");
    EXPECT_EQ(eval("#batch:getDescendants()"), "0");
    // The order is settled when the batch sorts its children (at the latest
    // when it is drawn).
    ok("batch:addChild(a, 2); batch:addChild(b, 1); a:addChild(c, -1); batch:sortAllChildren()\n"
       "names = {}; for _, s in ipairs(batch:getDescendants()) do\n"
       "  names[#names + 1] = rawequal(s, a) and 'a' or rawequal(s, b) and 'b' or rawequal(s, c) and 'c' or '?'\n"
       "end");
    EXPECT_EQ(eval("table.concat(names, ' ')"), "b c a");
    EXPECT_EQ(eval("tolua.type(batch:getDescendants()[1])"), "ge.Sprite");
    ok("batch:removeChild(a)");
    EXPECT_EQ(eval("#batch:getDescendants()"), "1");
    EXPECT_EQ(run("batch:getDescendants(1)"),
              "ge.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n");
    EXPECT_EQ(run("ge.SpriteBatchNode.getDescendants(ge.Node:create())"),
              "invalid 'self' in function 'lua_ge_SpriteBatchNode_getDescendants'");
}

// Each batch draws a red sprite over a grey layer with its own blend
// function; the pixel under each shows the function the GPU applied.
TEST_F(NodeExtrasBindings, BatchBlendFunctionsReachTheGPU) {
    struct Case {
        const char* call;  // on "batch"; none keeps the texture's function
        BlendFunc stored;
        RGBA drawn;
    };
    const Case cases[] = {
        {"", BlendFunc::ALPHA_PREMULTIPLIED, RGBA{255, 0, 0, 255}},
        {":setBlendFunc(1, 1)", BlendFunc{1, 1}, RGBA{255, 64, 64, 255}},          // additive
        {":setBlendFunc({src = 0, dst = 1})", BlendFunc{0, 1}, RGBA{64, 64, 64, 255}},  // draws nothing
        {":setBlendFunc(0x0306, 0)", BlendFunc{0x0306, 0}, RGBA{64, 0, 0, 255}},   // multiplies
    };
    ok("scene = ge.Scene:create()\n"
       "scene:addChild(ge.LayerColor:create({r = 64, g = 64, b = 64, a = 255}))\n"
       "batches = {}");
    int index = 0;
    for (const Case& c : cases) {
        const int x = 8 + 16 * index++;
        ok("local batch = ge.SpriteBatchNode:create('red2.png'); scene:addChild(batch)\n"
           "local sprite = ge.Sprite:createWithTexture(batch:getTexture())\n"
           "sprite:setScale(5); sprite:setPosition(" + std::to_string(x) + ", 32); batch:addChild(sprite)\n"
           "batches[#batches + 1] = batch\n"
           + (*c.call ? std::string("batch") + c.call : std::string()));
    }
    Director::getInstance()->runWithScene(global<Scene>("scene"));
    frame();
    frame();
    index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ok("found = batches[" + std::to_string(index + 1) + "]");
        EXPECT_EQ(global<SpriteBatchNode>("found")->getBlendFunc(), c.stored);
        EXPECT_EQ(pixel(8 + 16 * index, 32), c.drawn);
        ++index;
    }
}

TEST_F(NodeExtrasBindings, BatchBlendFunctionArguments) {
    ok("batch = ge.SpriteBatchNode:create('red2.png')");
    const std::pair<const char*, const char*> cases[] = {
        {"batch:setBlendFunc()",
         "ge.SpriteBatchNode:setBlendFunc has wrong number of arguments: 0, was expecting 2 \n"},
        {"batch:setBlendFunc(1, 2, 3)",
         "ge.SpriteBatchNode:setBlendFunc has wrong number of arguments: 3, was expecting 2 \n"},
        {"batch:setBlendFunc('x')", "invalid arguments in function 'lua_ge_SpriteBatchNode_setBlendFunc'"},
        {"batch:setBlendFunc(1, {})", "invalid arguments in function 'lua_ge_SpriteBatchNode_setBlendFunc'"},
        {"ge.SpriteBatchNode.setBlendFunc(ge.Sprite:create('red2.png'), 1, 1)",
         "invalid 'self' in function 'lua_ge_SpriteBatchNode_setBlendFunc'"},
    };
    for (const auto& [call, error] : cases) EXPECT_EQ(run(call), error) << call;
    // A refused call leaves the function as it was.
    EXPECT_EQ(global<SpriteBatchNode>("batch")->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

// A tree with names: root > a (> a1 "item", a2 "other") and b "item"
// (> b1 "item"); patterns follow enumerateChildren's rules.
TEST_F(NodeExtrasBindings, FindChildrenReturnsTheMatchesTypedByTheirClass) {
    ok("root = ge.Node:create()\n"
       "a = ge.Node:create(); a:setName('a'); root:addChild(a)\n"
       "b = ge.Sprite:create('red2.png'); b:setName('item'); root:addChild(b)\n"
       "a1 = ge.Sprite:create('red2.png'); a1:setName('item'); a:addChild(a1)\n"
       "a2 = ge.Node:create(); a2:setName('other'); a:addChild(a2)\n"
       "b1 = ge.LayerColor:create(); b1:setName('item'); b:addChild(b1)\n"
       "function names(list)\n"
       "  local out = {}\n"
       "  for i, n in ipairs(list) do\n"
       "    for _, k in ipairs({'a', 'b', 'a1', 'a2', 'b1'}) do if rawequal(n, _G[k]) then out[i] = k end end\n"
       "  end\n"
       "  return table.concat(out, ' ') .. '/' .. #list\n"
       "end");
    const std::pair<const char*, const char*> cases[] = {
        {"'item'", "b/1"},           // children only
        {"'//item'", "b a1 b1/3"},   // the whole tree
        {"'a/.*'", "a1 a2/2"},       // a path of patterns
        {"'//it.m'", "b a1 b1/3"},   // regular expressions, whole names
        {"'nothing'", "/0"},
        {"''", "/0"},
        {"nil", "/0"},               // nil reads as the empty name, as elsewhere
        {"'//['", "/0"},             // a bad pattern is logged and finds nothing
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(eval(std::string("names(ge.utils.findChildren(root, ") + name + "))"), expected) << name;
    }
    EXPECT_EQ(eval("type(ge.utils.findChildren(root, 'nothing'))"), "table");
    ok("found = ge.utils.findChildren(root, '//item')");
    EXPECT_EQ(eval("tolua.type(found[1]) .. ' ' .. tolua.type(found[2]) .. ' ' .. tolua.type(found[3])"),
              "ge.Sprite ge.Sprite ge.LayerColor");
    // The results are the scripts' own objects, usable at once.
    ok("ge.utils.findChildren(root, 'a')[1]:setTag(7)");
    EXPECT_EQ(eval("a:getTag()"), "7");
}

TEST_F(NodeExtrasBindings, FindChildrenArguments) {
    ok("stale = ge.Node:create()");
    PoolManager::getInstance()->getCurrentPool()->clear();  // frees it
    ok("root = ge.Node:create()");
    const std::pair<const char*, const char*> cases[] = {
        {"ge.utils.findChildren()", "ge.utils.findChildren has wrong number of arguments: 0, was expecting 2\n "},
        {"ge.utils.findChildren(root)", "ge.utils.findChildren has wrong number of arguments: 1, was expecting 2\n "},
        {"ge.utils.findChildren(root, 'a', 1)",
         "ge.utils.findChildren has wrong number of arguments: 3, was expecting 2\n "},
        {"ge.utils.findChildren(nil, 'a')", "invalid arguments in function 'tolua_ge_utils_findChildren'"},
        {"ge.utils.findChildren('root', 'a')", "invalid arguments in function 'tolua_ge_utils_findChildren'"},
        {"ge.utils.findChildren(ge.Director:getInstance(), 'a')",
         "invalid arguments in function 'tolua_ge_utils_findChildren'"},
        {"ge.utils.findChildren(stale, 'a')", "invalid arguments in function 'tolua_ge_utils_findChildren'"},
        {"ge.utils.findChildren(root, {})", "invalid arguments in function 'tolua_ge_utils_findChildren'"},
    };
    for (const auto& [call, error] : cases) EXPECT_EQ(run(call), error) << call;
}

TEST_F(NodeExtrasBindings, CaptureScreenWritesTheFrameAndCallsBackOnce) {
    TempDir writable;
    auto* files = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
    const std::string savedWritable = files->getWritablePath();
    files->setWritablePath(writable.str() + "/");
    struct Restore {
        FileUtilsLinux* files;
        std::string path;
        ~Restore() { files->setWritablePath(path); }
    } restore{files, savedWritable};
    runColour("{r = 0, g = 0, b = 255, a = 255}");
    int references = functionReferences();

    ok("calls = {}\n"
       "ge.utils.captureScreen(function(ok, path) calls[#calls + 1] = {ok, path} end, 'shot.png')");
    EXPECT_EQ(eval("#calls"), "0");  // written when the frame is drawn
    frame();
    ASSERT_EQ(eval("#calls"), "1");
    EXPECT_EQ(eval("calls[1][1]"), "true");
    const std::string path = writable.str() + "/shot.png";
    EXPECT_EQ(eval("calls[1][2]"), path);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(path));
    EXPECT_EQ(image->getWidth(), kSide);
    EXPECT_EQ(image->getData()[0], 0);
    EXPECT_EQ(image->getData()[2], 255);
    image->release();
    frame();
    EXPECT_EQ(eval("#calls"), "1");
    // The function goes once it has run.
    EXPECT_EQ(functionReferences(), references);

    // Names outside the writable folder, or none, fail at once.
    ok("calls = {}\n"
       "ge.utils.captureScreen(function(ok, path) calls[#calls + 1] = tostring(ok) end, '../escape.png')\n"
       "ge.utils.captureScreen(function(ok, path) calls[#calls + 1] = tostring(ok) end)");
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "false false");
    frame();
    EXPECT_EQ(eval("#calls"), "2");
    EXPECT_FALSE(std::filesystem::exists(writable.path().parent_path() / "escape.png"));
    EXPECT_EQ(functionReferences(), references);
}

// The callback runs once the frame is drawn, so it may empty the scene that
// frame drew (a node drawn after the capture was read freed), and a capture
// it asks for is taken at the next frame and calls back too (it never ran).
TEST_F(NodeExtrasBindings, CaptureCallbacksMayChangeTheSceneAndAskForMore) {
    TempDir writable;
    auto* files = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
    const std::string savedWritable = files->getWritablePath();
    files->setWritablePath(writable.str() + "/");
    struct Restore {
        FileUtilsLinux* files;
        std::string path;
        ~Restore() { files->setWritablePath(path); }
    } restore{files, savedWritable};
    runColour("{r = 0, g = 0, b = 255, a = 255}");
    int references = functionReferences();

    ok("dot = ge.DrawNode:create(); dot:drawDot({x = 32, y = 32}, 8, {r = 1, g = 0, b = 0, a = 1})\n"
       "dot:setGlobalZOrder(math.huge); scene:addChild(dot)");
    frame();  // the frame's pool lets go: the scene alone holds the dot
    ok("calls = {}\n"
       "ge.utils.captureScreen(function(ok, path)\n"
       "  calls[#calls + 1] = 'outer ' .. tostring(ok) .. ' ' .. tostring(tolua.isnull(dot))\n"
       "  scene:removeAllChildren(); collectgarbage(); collectgarbage()\n"
       "  ge.utils.captureScreen(function(ok2, path2)\n"
       "    calls[#calls + 1] = 'inner ' .. tostring(ok2) .. ' ' .. path2:match('[^/]*$')\n"
       "  end, 'inner.png')\n"
       "end, 'outer.png')");
    frame();
    EXPECT_EQ(eval("table.concat(calls, ', ')"), "outer true false");
    EXPECT_EQ(eval("tolua.isnull(dot)"), "true");
    frame();
    EXPECT_EQ(eval("table.concat(calls, ', ')"), "outer true false, inner true inner.png");
    // The outer capture has the blue layer, the inner one the emptied scene.
    auto blueAtTheCorner = [](const std::string& path) {
        Image* image = new Image();
        int blue = image->initWithImageFile(path) ? image->getData()[2] : -1;
        image->release();
        return blue;
    };
    EXPECT_EQ(blueAtTheCorner(writable.str() + "/outer.png"), 255);
    EXPECT_EQ(blueAtTheCorner(writable.str() + "/inner.png"), 0);
    frame();
    EXPECT_EQ(eval("#calls"), "2");
    EXPECT_EQ(functionReferences(), references);
}

TEST_F(NodeExtrasBindings, CaptureScreenArguments) {
    EXPECT_EQ(eval("type(ge.utils)"), "table");
    EXPECT_EQ(run("ge.utils.captureScreen()"),
              "ge.utils.captureScreen has wrong number of arguments: 0, was expecting 1\n ");
    EXPECT_EQ(run("ge.utils.captureScreen(function() end, 'a.png', 3)"),
              "ge.utils.captureScreen has wrong number of arguments: 3, was expecting 1\n ");
    EXPECT_EQ(run("ge.utils.captureScreen('a.png')"), "invalid arguments in function 'tolua_ge_utils_captureScreen'");
    EXPECT_EQ(run("ge.utils.captureScreen(function() end, {})"),
              "invalid arguments in function 'tolua_ge_utils_captureScreen'");
}

}  // namespace
}  // namespace ge::test
