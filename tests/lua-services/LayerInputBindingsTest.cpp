// A layer's input from Lua: touch, keypad and accelerometer handlers on a
// layer of a running scene, fed by touches injected into the GL view, key
// events and simulated accelerometer samples.
#include "LuaServicesFixture.h"

#include "core/EventKeyboard.h"
#include "motion/MotionManager.h"
#include "platform-linux/Device.h"
#include "platform-linux/GEAccelerometerDispatcher.h"

namespace luaservices {
namespace {

// Runs a scene with two layers and feeds it touches, key events and accelerometer samples from
// C++, while Lua handlers record what reaches them. The handlers append text to the Lua table
// seen, and the method of the same name joins and empties it, so an expectation covers just the
// events since the last read. Touches enter with y counted from the top of the view and reach Lua
// with y counted from the bottom. runLayers has to come first, because it creates the view and the
// Lua globals that the tests use.
class LayerInputBindings : public LuaServicesTest {
protected:
    // The accelerometer switch belongs to the device and not to the layer, so it is turned off
    // here to keep it from carrying over into the next test.
    void TearDown() override {
        ge::Device::setAccelerometerEnabled(false);
        LuaServicesTest::TearDown();
    }

    // A running scene holding the layers "layer" and, above it, "top".
    ge::test::FakeGLView* runLayers(float width, float height) {
        ge::test::FakeGLView* view = installView(width, height);
        // top is added after layer and therefore lies above it. logTouch builds a handler that
        // tags its records with a name and answers the began event with claim. Coordinates are
        // rounded, so a float such as 459.99997 is still recorded as 460.
        ok("d = ge.Director:getInstance(); scene = ge.Scene:create(); d:runWithScene(scene)\n"
           "layer = ge.Layer:create(); top = ge.Layer:create(); scene:addChild(layer); scene:addChild(top)\n"
           "seen = {}\n"
           "function logTouch(name, claim)\n"
           "  return function(event, x, y)\n"
           "    seen[#seen + 1] = name .. ':' .. event .. ':' .. math.floor(x + 0.5) .. ',' .. math.floor(y + 0.5)\n"
           "    if event == 'began' then return claim end\n"
           "  end\n"
           "end");
        // Frames are run before returning, so that the director has taken up the scene by the time
        // a caller injects input.
        frame();
        frame();
        return view;
    }

    // Emptying the table after the read keeps old events out of the next expectation, so calling
    // this twice in a row gives an empty string the second time.
    std::string seen() {
        std::string text = eval("table.concat(seen, ' ')");
        ok("seen = {}");
        return text;
    }

    // The event lives on the stack and is valid just for the length of this call.
    void key(int code, bool pressed) {
        ge::EventKeyboard event(code, pressed);
        dir->getEventDispatcher()->dispatchEvent(&event);
    }
};

TEST_F(LayerInputBindings, OneByOneTouchesInGLCoordinates) {
    ge::test::FakeGLView* view = runLayers(320, 480);
    EXPECT_EQ(eval("layer:isTouchEnabled()"), "false");
    // claim is a global that the handler reads whenever it is called, so the test can change the
    // answer later without registering again.
    ok("claim = true\n"
       "layer:registerScriptTouchHandler(function(event, x, y)\n"
       "  seen[#seen + 1] = event .. ':' .. math.floor(x + 0.5) .. ',' .. math.floor(y + 0.5)\n"
       "  if event == 'began' then return claim end\n"
       "end)\n"
       "layer:setTouchEnabled(true)");
    EXPECT_EQ(eval("layer:isTouchEnabled()"), "true");
    EXPECT_EQ(eval("layer:getTouchMode()"), "1");
    EXPECT_EQ(eval("layer:isSwallowsTouches()"), "false");

    // The lists hold ids, x values and y values. In a view 480 high, y = 20 from the top becomes
    // 460 and y = 40 becomes 440.
    view->begin({7}, {10}, {20});
    view->move({7}, {15}, {40});
    view->finish({7}, {15}, {40});
    EXPECT_EQ(seen(), "began:10,460 moved:15,440 ended:15,440");

    // A touch the handler does not claim brings no moves or end.
    ok("claim = false");
    view->begin({8}, {1}, {1});
    view->move({8}, {2}, {2});
    view->finish({8}, {2}, {2});
    EXPECT_EQ(seen(), "began:1,479");

    ok("claim = true");
    view->begin({9}, {5}, {5});
    // The cancel call passes no position; the handler still gets the place where the touch was,
    // 5,475.
    view->cancelAllTouches();
    EXPECT_EQ(seen(), "began:5,475 cancelled:5,475");

    // Switched off, or without a handler, the layer hears nothing.
    ok("layer:setTouchEnabled(false)");
    view->begin({10}, {3}, {3});
    view->finish({10}, {3}, {3});
    ok("layer:setTouchEnabled(true); layer:unregisterScriptTouchHandler()");
    view->begin({11}, {3}, {3});
    view->finish({11}, {3}, {3});
    EXPECT_EQ(seen(), "");
}

TEST_F(LayerInputBindings, AllAtOnceTouchesArriveAsOneList) {
    ge::test::FakeGLView* view = runLayers(100, 100);
    // The handler gets one flat list with three values per touch: x, y and id. Two touches
    // therefore give a length of 6, with the ids at positions 3 and 6. The second argument, true,
    // selects this form.
    ok("layer:registerScriptTouchHandler(function(event, points)\n"
       "  local parts = {}\n"
       "  for i = 1, #points, 3 do\n"
       "    parts[#parts + 1] = math.floor(points[i] + 0.5) .. ',' .. math.floor(points[i + 1] + 0.5)\n"
       "  end\n"
       "  seen[#seen + 1] = event .. ':' .. #points .. ':' .. table.concat(parts, '/')\n"
       "  ids = {points[3], points[6]}\n"
       "end, true)\n"
       "layer:setTouchEnabled(true)");
    EXPECT_EQ(eval("layer:getTouchMode()"), "0");
    // The touches are (10, 30) and (20, 40); in a view 100 high they arrive as 10,70 and 20,60.
    view->begin({1, 2}, {10, 20}, {30, 40});
    // The ids are checked for being numbers that differ, not for particular values.
    EXPECT_EQ(eval("type(ids[1]) == 'number' and ids[1] ~= ids[2]"), "true");
    view->move({1, 2}, {11, 21}, {31, 41});
    view->finish({1, 2}, {11, 21}, {31, 41});
    EXPECT_EQ(seen(), "began:6:10,70/20,60 moved:6:11,69/21,59 ended:6:11,69/21,59");

    // A handler for single touches switches the enabled layer over.
    ok("layer:registerScriptTouchHandler(logTouch('layer', true))");
    EXPECT_EQ(eval("layer:getTouchMode()"), "1");
    EXPECT_EQ(eval("layer:isTouchEnabled()"), "true");
    view->begin({3}, {50}, {50});
    view->finish({3}, {50}, {50});
    EXPECT_EQ(seen(), "layer:began:50,50 layer:ended:50,50");
    ok("layer:setTouchMode(0)");
    EXPECT_EQ(eval("layer:getTouchMode()"), "0");
}

TEST_F(LayerInputBindings, SwallowedTouchesStopAtTheUpperLayer) {
    ge::test::FakeGLView* view = runLayers(100, 100);
    // The fourth argument makes top swallow touches. The lower layer would claim the touch as
    // well, so its silence below can come from the swallowing alone.
    ok("layer:registerScriptTouchHandler(logTouch('under', true)); layer:setTouchEnabled(true)\n"
       "top:registerScriptTouchHandler(logTouch('top', true), false, 0, true); top:setTouchEnabled(true)");
    EXPECT_EQ(eval("top:isSwallowsTouches()"), "true");
    view->begin({1}, {10}, {10});
    view->finish({1}, {10}, {10});
    EXPECT_EQ(seen(), "top:began:10,90 top:ended:10,90");

    ok("top:setSwallowsTouches(false)");
    EXPECT_EQ(eval("top:isSwallowsTouches()"), "false");
    view->begin({2}, {10}, {10});
    view->finish({2}, {10}, {10});
    // Without swallowing, both layers get the touch, and the upper one is called first in each
    // phase.
    EXPECT_EQ(seen(), "top:began:10,90 under:began:10,90 top:ended:10,90 under:ended:10,90");
}

TEST_F(LayerInputBindings, KeypadHandlerGetsMenuAndBack) {
    runLayers(100, 100);
    ok("layer:registerScriptKeypadHandler(function(event) seen[#seen + 1] = event end)");
    EXPECT_EQ(eval("layer:isKeyboardEnabled()"), "false");
    key(7, false);
    EXPECT_EQ(seen(), "");

    ok("layer:setKeyboardEnabled(true)");
    EXPECT_EQ(eval("layer:isKeyboardEnabled()"), "true");
    // Each code is sent as a press and a release, six events in all, yet two strings arrive: a
    // press and its release are not both reported.
    for (int code : {7, 18, 5}) {
        key(code, true);
        key(code, false);
    }
    EXPECT_EQ(seen(), "backClicked menuClicked");

    ok("layer:unregisterScriptKeypadHandler()");
    key(7, false);
    // The reverse case: a handler is present but the keyboard is switched off. Either one missing
    // is enough to keep the layer silent.
    ok("layer:registerScriptKeypadHandler(function(event) seen[#seen + 1] = event end); layer:setKeyboardEnabled(false)");
    key(7, false);
    EXPECT_EQ(seen(), "");
}

TEST_F(LayerInputBindings, AccelerometerSamplesReachTheHandler) {
    runLayers(100, 100);
    ok("layer:registerScriptAccelerateHandler(function(x, y, z, t) seen[#seen + 1] = x .. ',' .. y .. ',' .. z .. '@' .. t end)");
    platform::AccelerometerData sample;
    sample.x = 0.5;
    sample.y = -0.25;
    sample.z = -1;
    sample.timestamp = 12;
    // A sample sent before the layer is enabled is dropped, not kept for later, as the single
    // record further down shows.
    platform::SimulatedAccelerometer::deliver(sample);
    EXPECT_EQ(seen(), "");

    ok("layer:setAccelerometerEnabled(true); layer:setAccelerometerInterval(0.05)");
    EXPECT_EQ(eval("layer:isAccelerometerEnabled()"), "true");
    // Compared with 0.05f because the interval passes through a float; widened to a double, it
    // differs from 0.05 by more than this check allows.
    EXPECT_DOUBLE_EQ(ge::GEAccelerometerDispatcher::sharedAccelerometerDispather()->getAccelerometerInterval(), 0.05f);
    platform::SimulatedAccelerometer::deliver(sample);
    EXPECT_EQ(seen(), "0.5,-0.25,-1@12");

    ok("layer:unregisterScriptAccelerateHandler()");
    platform::SimulatedAccelerometer::deliver(sample);
    // The new handler would record 'late', so an empty result shows that switching off stops the
    // samples even with a handler in place.
    ok("layer:registerScriptAccelerateHandler(function() seen[#seen + 1] = 'late' end); layer:setAccelerometerEnabled(false)");
    EXPECT_EQ(eval("layer:isAccelerometerEnabled()"), "false");
    platform::SimulatedAccelerometer::deliver(sample);
    EXPECT_EQ(seen(), "");
}

TEST_F(LayerInputBindings, HandlersGoWithTheLayer) {
    ge::test::FakeGLView* view = runLayers(100, 100);
    ok("layer:registerScriptTouchHandler(logTouch('layer', true)); layer:setTouchEnabled(true)\n"
       "layer:registerScriptKeypadHandler(function() end); layer:registerScriptAccelerateHandler(function() end)");
    // The count goes by object and not by handler: the layer has three handlers, yet the number
    // drops by one when it goes.
    size_t before = ge::ScriptHandlerMgr::getInstance()->objectCount();
    ok("layer:removeFromParent()");
    // Clearing the pool releases references still waiting there, so that the layer is gone before
    // the checks instead of at some later frame.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(ge::ScriptHandlerMgr::getInstance()->objectCount(), before - 1);
    EXPECT_EQ(run("layer:isTouchEnabled()"), "invalid 'self' in function 'lua_ge_Layer_isTouchEnabled'");
    // Touching the view once more shows that no listener is left that would call into the removed
    // layer.
    view->begin({1}, {10}, {10});
    view->finish({1}, {10}, {10});
    EXPECT_EQ(seen(), "");
}

TEST_F(LayerInputBindings, BadArguments) {
    runLayers(100, 100);
    struct Case {
        const char* code;
        const char* error;
    };
    // The messages fall into three groups: wrong argument count, wrong argument type and wrong
    // self. For registerScriptTouchHandler the count message says 1 even when five are passed,
    // although up to four are accepted. The last row calls the method with a dot and passes a
    // plain node as self, so it fails before its valid argument matters.
    const Case cases[] = {
        {"layer:setTouchEnabled()", "ge.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:setTouchEnabled(5)", "invalid arguments in function 'lua_ge_Layer_setTouchEnabled'"},
        {"layer:isTouchEnabled(1)", "ge.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0 \n"},
        {"layer:setTouchMode('x')", "invalid arguments in function 'lua_ge_Layer_setTouchMode'"},
        {"layer:setAccelerometerInterval()",
         "ge.Layer:setAccelerometerInterval has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:registerScriptTouchHandler()",
         "ge.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1 \n"},
        {"layer:registerScriptTouchHandler(function() end, false, 0, true, 1)",
         "ge.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1 \n"},
        {"layer:registerScriptTouchHandler(5)", "invalid arguments in function 'lua_ge_Layer_registerScriptTouchHandler'"},
        {"layer:registerScriptTouchHandler(function() end, 'x')",
         "invalid arguments in function 'lua_ge_Layer_registerScriptTouchHandler'"},
        {"layer:registerScriptKeypadHandler({})",
         "invalid arguments in function 'lua_ge_Layer_registerScriptKeypadHandler'"},
        {"layer:unregisterScriptAccelerateHandler(1)",
         "ge.Layer:unregisterScriptAccelerateHandler has wrong number of arguments: 1, was expecting 0 \n"},
        {"ge.Layer.setTouchEnabled(ge.Node:create(), true)", "invalid 'self' in function 'lua_ge_Layer_setTouchEnabled'"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
}

}  // namespace
}  // namespace luaservices
