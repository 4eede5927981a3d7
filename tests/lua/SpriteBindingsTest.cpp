// Textures, sprite frames, sprites, atlas nodes and layers from Lua: a scene
// built by a script and drawn, the error texts of the new classes, stale
// objects, and texture loads that end in a Lua function.
#include <chrono>
#include <thread>

#include "LuaFrameSupport.h"
#include "core/Scheduler.h"
#include "renderer/TextureCache.h"
#include "scene/AtlasNode.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace ge::test {
namespace {

using SpriteBindings = LuaFrameTest;

// Expected pixels follow from position and size. The 16 x 16 sprite centred on (20, 20) covers 12
// up to 28 on both axes, so x 14 and 25 fall in its left and right halves, and y 26 and 14 in its
// upper and lower halves. Alias filtering is set on the texture before drawing, so the quadrant
// colours stay exact and can be compared for equality.
TEST_F(SpriteBindings, SceneBuiltByAScriptDrawsItsSpritesOverTheLayer) {
    // quadrants16.png: red top left, green top right, blue bottom left,
    // white bottom right, 8 x 8 pixels each.
    ok(R"(
        scene = ge.Scene:create()
        scene:addChild(ge.LayerColor:create({r = 64, g = 64, b = 64, a = 255}))
        local whole = ge.Sprite:create("quadrants16.png")
        local texture = whole:getTexture()
        texture:setAliasTexParameters()
        whole:setPosition(20, 20)
        whole:setFlippedX(true)
        scene:addChild(whole)
        -- the top-left quadrant through a sprite frame
        local frame = ge.SpriteFrame:createWithTexture(texture, {x = 0, y = 0, width = 8, height = 8})
        local red = ge.Sprite:createWithSpriteFrame(frame)
        red:setPosition(48, 48)
        scene:addChild(red)
        -- the bottom-right quadrant by rectangle
        local white = ge.Sprite:createWithTexture(texture, {x = 8, y = 8, width = 8, height = 8})
        white:setPosition(48, 16)
        scene:addChild(white, 1, "white")
    )");
    // The script leaves its scene in a global so that C++ can fetch it. The assert ends the test
    // here on a failed lookup, before a null scene reaches the director.
    Scene* scene = global<Scene>("scene");
    ASSERT_NE(scene, nullptr);
    Director::getInstance()->runWithScene(scene);
    // The first frame after the start is skipped by design.
    frame();
    frame();

    // Pixel coordinates count y upwards from the bottom: (14, 26) lies in the upper left of the
    // flipped sprite and (14, 14) in its lower left. The texture rectangles in the script count y
    // downwards from the top instead.
    const RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    const RGBA grey{64, 64, 64, 255};
    // Flipped: green top left, red top right, white bottom left, blue bottom right.
    EXPECT_EQ(pixel(14, 26), green);
    EXPECT_EQ(pixel(25, 26), red);
    EXPECT_EQ(pixel(14, 14), white);
    EXPECT_EQ(pixel(25, 14), blue);
    // The two 8 x 8 sprites reach 4 pixels from their centres, so (48, 48) and (48, 16) read the
    // middle of the red and the white quadrant.
    EXPECT_EQ(pixel(48, 48), red);
    EXPECT_EQ(pixel(48, 16), white);
    // Neither point is covered by a sprite: (2, 60) is near a corner, and x 40 lies between the
    // flipped sprite's edge at 28 and the small sprites' edge at 44. The layer's colour must show
    // through unchanged.
    EXPECT_EQ(pixel(2, 60), grey);
    EXPECT_EQ(pixel(40, 30), grey);

    // Results come back typed by their class.
    EXPECT_EQ(eval("tolua.type(scene:getChildByName('white'))"), "ge.Sprite");
    EXPECT_EQ(eval("tolua.type(scene:getChildByName('white'):getTexture())"), "ge.Texture2D");
    // The sprite keeps the rectangle it was made from, x = 8, while its texture still reports the
    // full width of 16.
    EXPECT_EQ(eval("scene:getChildByName('white'):getTextureRect().x"), "8");
    EXPECT_EQ(eval("scene:getChildByName('white'):getTexture():getPixelsWide()"), "16");
}

// The script retains the sprite because it is used across many separate script runs; the release
// in the last line balances that retain.
TEST_F(SpriteBindings, WrongCountsAndKindsRaiseTheFixedTexts) {
    ok(R"(
        sprite = ge.Sprite:create("quadrants16.png")
        sprite:retain()
        color = {r = 1, g = 2, b = 3, a = 255}
    )");
    // Pairs a script with the complete error text that running it must produce. The texts are
    // compared for equality, so a changed space or bracket in a binding's message fails the case.
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        // overloaded static: no line end
        {"ge.LabelAtlas:_create('123')", "ge.LabelAtlas:create has wrong number of arguments: 1, was expecting 2"},
        // static with one member
        {"ge.AtlasNode:create('grid4.png', {}, 1, 1)",
         "invalid arguments in function 'lua_ge_AtlasNode_create': argument 2 is a table;"
         " it takes (string, int, int, int)"},
        // instance: overloaded forms end in the count error, single forms in the kind error
        {"sprite:getTexture():getBitsPerPixelForFormat('x')",
         "ge.Texture2D:getBitsPerPixelForFormat: argument 1 is a string, which fits none of its forms () | (int)"},
        {"sprite:setTextureAtlas(sprite)",
         "invalid arguments in function 'lua_ge_Sprite_setTextureAtlas': argument 1 is a ge.Sprite;"
         " it takes (TextureAtlas)"},
        {"sprite:setFlippedX(1)",
         "invalid arguments in function 'lua_ge_Sprite_setFlippedX': argument 1 is a number;"
         " it takes (bool)"},
        {"ge.Image:new():saveToFile({})",
         "invalid arguments in function 'lua_ge_Image_saveToFile': argument 1 is a table;"
         " it takes (string, bool)"},
        {"ge.TextureCache:new():addImage('a.png', {})",
         "ge.TextureCache:addImage: argument 2 is a table,"
         " which fits none of its forms (string) | (string, function) | (Image, string)"},
        // self of another class
        {"ge.Sprite.setFlippedX(ge.Node:create(), true)", "invalid 'self' in function 'lua_ge_Sprite_setFlippedX'"},
    };
    // The script is streamed as the failure message, which tells the cases of the table apart.
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;

    // Nil passes object checks; the engine takes it where it can.
    ok("sprite:setTextureAtlas(nil); sprite:setTexture(nil)");
    EXPECT_EQ(eval("sprite:isFrameDisplayed(nil)"), "false");
    // A file that cannot be found gives nil as the result and raises no error, so scripts have to
    // test what create returns.
    EXPECT_EQ(eval("ge.Sprite:create('missing.png')"), "nil");
    EXPECT_EQ(eval("ge.Sprite:createWithSpriteFrame(nil)"), "nil");
    EXPECT_EQ(eval("sprite:getTextureAtlas()"), "nil");
    ok("sprite:release()");
}

TEST_F(SpriteBindings, LayerValuesAndSizes) {
    ok(R"(
        gradient = ge.LayerGradient:create({r = 10, g = 20, b = 30, a = 255}, {r = 0, g = 0, b = 0, a = 0})
        gradient:setStartOpacity(300)
        gradient:setStartColor({r = 5, g = 6, b = 7})
        sized = ge.LayerColor:create({r = 0, g = 0, b = 0, a = 255}, 100, 50)
        full = ge.LayerColor:create({r = 0, g = 0, b = 0, a = 255})
        first, second = ge.Layer:create(), ge.Layer:create()
        multiplex = ge.LayerMultiplex:create(first, second)
    )");
    // The opacity is stored in a byte and wraps instead of being clamped: 300 - 256 = 44.
    EXPECT_EQ(eval("gradient:getStartOpacity()"), "44");
    // The start colour is the layer's own colour: setStartColor replaced the 20 given at creation
    // with 6, and getColor returns it.
    EXPECT_EQ(eval("gradient:getColor().g"), "6");
    EXPECT_EQ(eval("gradient:getStartColor().b"), "7");
    // No vector was passed to create, so this is the default direction, pointing down.
    EXPECT_EQ(eval("gradient:getVector().y"), "-1");
    EXPECT_EQ(eval("sized:getContentSize().width .. 'x' .. sized:getContentSize().height"), "100x50");
    // A layer created without a size gets 64 x 64 here, not an empty size.
    EXPECT_EQ(eval("full:getContentSize().width .. 'x' .. full:getContentSize().height"), "64x64");
    EXPECT_EQ(eval("tolua.type(gradient)"), "ge.LayerGradient");
    // The multiplex shows one of its layers; a switch outside the list is ignored.
    EXPECT_EQ(eval("tolua.type(multiplex)"), "ge.LayerMultiplex");
    // rawequal compares identity, so the child list must hand back the very Lua object the script
    // already holds. The list is a Lua table and starts at 1.
    EXPECT_EQ(eval("rawequal(multiplex:getChildren()[1], first)"), "true");
    ok("multiplex:switchTo(1); multiplex:switchTo(5); multiplex:switchTo(-1)");
    // switchTo counts from 0, unlike the Lua table: switchTo(1) selected the second layer, and the
    // calls with 5 and -1 left it in place.
    EXPECT_EQ(eval("rawequal(multiplex:getChildren()[1], second)"), "true");
    EXPECT_EQ(eval("multiplex:getChildrenCount()"), "1");
    EXPECT_EQ(eval("tolua.type(ge.LayerMultiplex:create())"), "ge.LayerMultiplex");
    // One wrong value among the layers rejects the whole call. This message carries no detail
    // about the argument, unlike the longer kind errors above.
    EXPECT_EQ(run("ge.LayerMultiplex:create(first, 5)"),
              "invalid arguments in function 'lua_ge_LayerMultiplex_create'");
}

// The frame is registered from C++ and looked up from Lua, which works because both sides reach
// the same cache instance. The name is the key a script must use.
TEST_F(SpriteBindings, SpritesTakeFramesByNameFromTheSharedCache) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("quadrants16.png");
    ASSERT_NE(texture, nullptr);
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(8, 0, 8, 8)),
                                                    "green.png");
    ok(R"(
        sprite = ge.Sprite:createWithSpriteFrameName("green.png")
        other = ge.Sprite:create("quadrants16.png")
        other:setSpriteFrame("green.png")
    )");
    // Both values come from the frame's rectangle, Rect(8, 0, 8, 8): x is 8 and the width is 8.
    EXPECT_EQ(eval("sprite:getTextureRect().x .. ',' .. sprite:getContentSize().width"), "8,8");
    // This sprite began as the whole 16 pixel wide image, so a width of 8 shows that setting a
    // frame also resizes the sprite.
    EXPECT_EQ(eval("other:getTextureRect().x .. ',' .. other:getContentSize().width"), "8,8");
    EXPECT_EQ(eval("ge.Sprite:createWithSpriteFrameName('missing.png')"), "nil");
    // nil takes the frame form; a number the name form.
    ok("other:setSpriteFrame(nil); other:setSpriteFrame(12)");
    // Neither call changed the sprite: nil carries no frame, and 12 is looked up as the name "12",
    // which was not registered.
    EXPECT_EQ(eval("other:getTextureRect().x"), "8");
    EXPECT_EQ(run("other:setSpriteFrame({})"),
              "ge.Sprite:setSpriteFrame: argument 1 is a table,"
              " which fits none of its forms (SpriteFrame) | (string)");
    // The cache is a shared instance that outlives this test, so its frames are removed to keep
    // "green.png" from being found by later tests.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
}

TEST_F(SpriteBindings, BlendFunctionsGreySpritesAndTextureParameters) {
    ok(R"(
        sprite = ge.Sprite:create("quadrants16.png")
        sprite:setBlendFunc(1, 0)
        layer = ge.LayerColor:create()
        layer:setBlendFunc({src = 770, dst = 771})
        label = ge.LabelAtlas:_create("12", "grid4.png", 2, 2, 48)
        label:setBlendFunc(1, 1)
        sprite:setGrey(true)
        sprite:getTexture():setTexParameters(0x2600, 0x2600, 0x812F, 0x812F)
    )");
    // The values are read through the C++ getters, which proves that both the two-number form and
    // the {src, dst} table form reached the engine objects.
    EXPECT_EQ(global<Sprite>("sprite")->getBlendFunc(), (BlendFunc{1, 0}));
    EXPECT_EQ(global<LayerColor>("layer")->getBlendFunc(), (BlendFunc{770, 771}));
    EXPECT_EQ(global<AtlasNode>("label")->getBlendFunc(), (BlendFunc{1, 1}));
    EXPECT_EQ(eval("sprite:isGrey()"), "true");
    // This count error ends in a space and a line end, which belong to the expected text; the
    // count error of the static LabelAtlas call above has neither. It names 2 although a single
    // table is accepted too.
    EXPECT_EQ(run("sprite:setBlendFunc(1, 2, 3)"),
              "ge.Sprite:setBlendFunc has wrong number of arguments: 3, was expecting 2 \n");
    // A single argument selects the table form, so a string there is a kind error and not a count
    // error.
    EXPECT_EQ(run("sprite:setBlendFunc('x')"), "invalid arguments in function 'lua_ge_Sprite_setBlendFunc'");
    EXPECT_EQ(run("sprite:setGrey(1)"), "invalid arguments in function 'lua_ge_Sprite_setGrey'");
    EXPECT_EQ(run("sprite:getTexture():setTexParameters(1, 2)"),
              "ge.Texture2D:setTexParameters has wrong number of arguments: 2, was expecting 4 \n");
}

TEST_F(SpriteBindings, SpriteBatchesFromLua) {
    ok(R"(
        batch = ge.SpriteBatchNode:create("quadrants16.png")
        big = ge.SpriteBatchNode:createWithTexture(batch:getTexture(), 100)
        s = ge.Sprite:createWithTexture(batch:getTexture())
        result = batch:addSpriteWithoutQuad(s, 3, 7)
        batch:setTextureAtlas(nil)
    )");
    // The script passed nil to setTextureAtlas, yet the batch must still have its atlas, since the
    // capacity is read through it. 29 is the capacity of a batch created without one; the next
    // line checks a given capacity of 100.
    EXPECT_EQ(global<SpriteBatchNode>("batch")->getTextureAtlas()->getCapacity(), 29);
    EXPECT_EQ(global<SpriteBatchNode>("big")->getTextureAtlas()->getCapacity(), 100);
    // addSpriteWithoutQuad returns the batch itself, as the same Lua object.
    EXPECT_EQ(eval("rawequal(result, batch)"), "true");
    // Of the arguments 3 and 7, the first became the atlas index and the second the tag.
    EXPECT_EQ(eval("s:getAtlasIndex() .. ',' .. s:getTag()"), "3,7");
    EXPECT_EQ(run("ge.SpriteBatchNode:create({})"),
              "invalid arguments in function 'lua_ge_SpriteBatchNode_create': argument 1 is a table;"
              " it takes (string, long)");
    EXPECT_EQ(run("batch:setTextureAtlas(s)"),
              "invalid arguments in function 'lua_ge_SpriteBatchNode_setTextureAtlas': "
              "argument 1 is a ge.Sprite; it takes (TextureAtlas)");
    // Out of range: nothing is removed.
    ok("batch:removeChildAtIndex(5, true)");
}

// The Lua globals outlive the C++ objects behind them. After the pool is cleared, a method call on
// such a variable has to fail the self check before it touches the freed object. Only keep is
// retained, so it survives as a live parent for the argument check.
TEST_F(SpriteBindings, ObjectsTheEngineFreedRaiseInsteadOfBeingUsed) {
    ok(R"(
        texture = ge.Texture2D:new()
        frame = ge.SpriteFrame:create("quadrants16.png", {x = 0, y = 0, width = 4, height = 4})
        sprite = ge.Sprite:create("quadrants16.png")
        layer = ge.LayerColor:create()
        keep = ge.Node:create()
        keep:retain()
    )");
    // Nothing holds them: the pool frees them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("texture:getPixelsWide()"), "invalid 'self' in function 'lua_ge_Texture2D_getPixelsWide'");
    EXPECT_EQ(run("frame:getRect()"), "invalid 'self' in function 'lua_ge_SpriteFrame_getRect'");
    EXPECT_EQ(run("sprite:setFlippedY(true)"), "invalid 'self' in function 'lua_ge_Sprite_setFlippedY'");
    EXPECT_EQ(run("layer:changeWidth(5)"), "invalid 'self' in function 'lua_ge_LayerColor_changeWidth'");
    // As an argument a freed object reads as nil.
    ok("keep:addChild(sprite)");
    // Because the freed sprite arrived as nil, addChild raised no error and added nothing.
    EXPECT_EQ(eval("keep:getChildrenCount()"), "0");
    ok("keep:release()");
}

// Each part covers one way a load can end, and compares the number of Lua functions held in the
// registry with a baseline. A count left above it means that a finished load still holds its
// callback.
TEST_F(SpriteBindings, TextureLoadsReachTheLuaFunctionOnceOnTheMainThread) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    // Loading this image up front is what makes the later "red2.png" requests take the cached
    // path.
    ASSERT_NE(cache->addImage("red2.png"), nullptr);
    auto functions = [this] { return registryCount(TOLUA_REFID_FUNCTION_MAPPING); };
    // Taken before the first callback is passed, so functions registered earlier do not disturb
    // the comparisons.
    const int baseline = functions();

    // The cache object as a script sees it.
    stack->pushObject(cache, "ge.TextureCache");
    lua_setglobal(L, "cache");

    // Cached: not inside the call, once at the next update, with the texture.
    ok(R"(
        calls, got = 0, nil
        result = cache:addImage("red2.png", function(t) calls = calls + 1; got = t end)
    )");
    EXPECT_EQ(eval("result"), "nil");
    EXPECT_EQ(eval("calls"), "0");
    // An update with zero elapsed time is enough to deliver the waiting callback.
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(eval("rawequal(got, cache:getTextureForKey('red2.png'))"), "true");
    // A second update would call the function again if the delivery had stayed scheduled.
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(eval("calls"), "1");
    EXPECT_EQ(functions(), baseline);

    // Missing: nil before the call returns, and the call's values stay.
    ok(R"(
        missing = "none"
        local before = 42
        cache:addImage("missing.png", function(t) missing = t end)
        assert(before == 42)
    )");
    // The start value "none" separates a callback that received nil from one that never ran. No
    // update runs in between, so the call must have happened inside addImage.
    EXPECT_EQ(eval("missing"), "nil");
    EXPECT_EQ(functions(), baseline);

    // Not cached yet: decoded by the loader, handed over by the per-frame poll.
    ok(R"(loaded = nil; cache:addImage("green2.png", function(t) loaded = t end))");
    // Decoding takes an unknown time, so the loop sleeps 2 ms and polls, up to 500 times, or about
    // one second at least. If the texture never arrives, the loop ends and the check below fails
    // instead of the test hanging.
    for (int i = 0; i < 500 && eval("loaded") == "nil"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Director::getInstance()->getScheduler()->update(0);
    }
    EXPECT_EQ(eval("loaded:getPixelsWide()"), "2");
    EXPECT_EQ(functions(), baseline);

    // The asynchronous entry point under its own name.
    ok(R"(async = nil; cache:addImageAsync("red2.png", function(t) async = t end))");
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(eval("rawequal(async, cache:getTextureForKey('red2.png'))"), "true");
    EXPECT_EQ(functions(), baseline);

    // A load the cache drops never calls, and still gives its function back.
    ok(R"(dropped = false; cache:addImage("blue2.png", function() dropped = true end))");
    // The pending load holds its function, hence one above the baseline. This cannot race with the
    // decoder, because delivery needs a scheduler update and none has run since the request.
    EXPECT_EQ(functions(), baseline + 1);
    // Cancelling and waiting must come before the update; otherwise the update could still deliver
    // the texture and set dropped to true.
    cache->cancelAllImageAsync();
    cache->waitForQuit();
    Director::getInstance()->getScheduler()->update(0);
    EXPECT_EQ(eval("dropped"), "false");
    EXPECT_EQ(functions(), baseline);
}

}  // namespace
}  // namespace ge::test
