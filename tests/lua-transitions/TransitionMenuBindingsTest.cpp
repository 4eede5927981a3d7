// Transitions, menus and grid actions from Lua: a scene replaced through a
// transition, a physics level entered through one, a menu whose item calls a
// Lua function when tapped, and grid effects with their grids and per-tile
// functions.
#include <gtest/gtest.h>

#include <string>

#include "LuaFrameSupport.h"
#include "core/Director.h"
#include "core/EventKeyboard.h"
#include "core/EventSink.h"
#include "platform-linux/GLViewImpl.h"
#include "scene/EventDispatcher.h"

namespace ge::test {
namespace {

// Adds one-finger touch input to the Lua frame fixture. The tests run a Lua chunk, step frames one
// by one, then read Lua globals, pixels or the dispatcher's state.
class TransitionMenuBindings : public LuaFrameTest {
protected:
    // Touch 1 at GL point (x, y) of the 64 x 64 view.
    void touch(const std::string& phase, float x, float y) {
        intptr_t id = 1;
        // The view takes y from the top while GL counts from the bottom, so y = 10 becomes 54 in a
        // view 64 high.
        float px = x, py = kSide - y;
        // The handlers take arrays with a count, so a single touch passes 1 and the addresses of
        // locals. A phase other than "began" or "ended" sends nothing.
        if (phase == "began") stage->view->handleTouchesBegin(1, &id, &px, &py);
        if (phase == "ended") stage->view->handleTouchesEnd(1, &id, &px, &py);
    }
};

// A scene or a second transition that replaces a running transition enters
// and runs, input comes back, and the cut transition never hands over later.
TEST_F(TransitionMenuBindings, AReplacementOfARunningTransitionEntersAndRuns) {
    // On the second pass the director already runs the first pass's blue scene, which is why the
    // chunk picks replaceScene or runWithScene by what is running.
    for (const char* replacement : {"plain", "second"}) {
        SCOPED_TRACE(replacement);
        // Scenes are made just before they are used: a frame's pool frees
        // what nothing holds.
        ok(R"(
            d = ge.Director:getInstance()
            function scene(r, g, b)
                local s = ge.Scene:create()
                s:addChild(ge.LayerColor:create({r = r, g = g, b = b, a = 255}))
                return s
            end
            red = scene(255, 0, 0)
            if d:getRunningScene() then d:replaceScene(red) else d:runWithScene(red) end
        )");
        frame();
        frame();
        // green is retained because the test asks for its state after its transition has been cut
        // off; without the extra hold the object could be gone by then. The matching release is at
        // the end of the pass.
        ok(R"(
            green = scene(0, 255, 0)
            green:retain()
            d:replaceScene(ge.TransitionFade:create(0.5, green, {r = 255, g = 255, b = 255}))
        )");
        // Five frames are far less than the 0.5 second fade, so the replacement below hits a
        // transition that is still running, and input is held at that point.
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_TRUE(Director::getInstance()->getEventDispatcher()->isInputHeld());
        // The counter shows that blue is really being updated, which being the running scene alone
        // would not prove. It starts at 0 in each pass.
        ok(R"(
            blue = scene(0, 0, 255)
            blue:retain()
            blueUpdates = 0
            blue:scheduleUpdateWithPriorityLua(function() blueUpdates = blueUpdates + 1 end, 0)
        )");
        if (std::string(replacement) == "plain") {
            ok("d:replaceScene(blue)");
        } else {
            ok("d:replaceScene(ge.TransitionCrossFade:create(0.2, blue))");
        }
        for (int i = 0; i < 60; ++i) frame();  // past both transitions' ends
        EXPECT_EQ(eval("d:getRunningScene() == blue"), "true");
        EXPECT_EQ(eval("blue:isRunning()"), "true");
        // If the cut fade had still handed over at its own end, green would be the running scene
        // by now.
        EXPECT_EQ(eval("green:isRunning()"), "false");
        // A loose limit: of the 60 frames, some may pass before blue is updated, and the exact
        // number is of no interest.
        EXPECT_EQ(eval("blueUpdates > 10"), "true");
        EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->isInputHeld());
        EXPECT_EQ(pixel(32, 32), (RGBA{0, 0, 255, 255}));
        ok("green:release(); blue:release()");
    }
}

// A level entered through a transition whose bodies rest on the ground, or
// land on it, while the transition runs: each hears its "begin" then, and its
// "separate" only after it, so a grounded counter never goes below 0; the
// game's own events sent during the transition arrive; touches during it
// reach nothing, and after it reach the level.
TEST_F(TransitionMenuBindings, ALevelEnteredThroughATransitionHearsItsContacts) {
    // Three entries are tried: two kinds of transition through replaceScene and one through
    // pushScene, where the title scene stays on the stack below the level.
    for (const char* enter : {"d:replaceScene(ge.TransitionFade:create(0.6, level))",
                              "d:replaceScene(ge.TransitionSlideInR:create(0.6, level))",
                              "d:pushScene(ge.TransitionFade:create(0.6, level))"}) {
        SCOPED_TRACE(enter);
        ok(R"(
            d = ge.Director:getInstance()
            local title = ge.Scene:create()
            if d:getRunningScene() then d:replaceScene(title) else d:runWithScene(title) end
        )");
        frame();
        frame();
        // The circles have radius 5, so centres at y = 6 leave the crates 1 above the line and y =
        // 14 leaves the hero 9 above it. At x 10, 30 and 50 they are 20 apart and do not touch
        // each other, so tagOf can count on the ground being one side of a contact. It may be
        // shape A or B, so both are checked. The counters go up on begin and down on separate, and
        // a value below 0 is recorded in wrong.
        ok(std::string(R"(
            level = ge.Scene:createWithPhysics()
            level:retain()
            local ground = ge.Node:create()
            ground:setPhysicsBody(ge.PhysicsBody:createEdgeSegment({x = 0, y = 0}, {x = 64, y = 0}))
            ground:getPhysicsBody():setContactTestBitmask(1)
            level:addChild(ground)
            -- Two crates resting on the ground, a hero landing on it within the transition.
            for tag, at in ipairs({{x = 10, y = 6}, {x = 30, y = 6}, {x = 50, y = 14}}) do
                local body = ge.Node:create()
                body:setTag(tag)
                body:setPhysicsBody(ge.PhysicsBody:createCircle(5))
                body:getPhysicsBody():setContactTestBitmask(1)
                body:setPosition(at.x, at.y)
                level:addChild(body)
            end
            grounded, wrong = {0, 0, 0}, {}
            local function tagOf(contact)
                local a, b = contact:getShapeA():getBody():getNode(), contact:getShapeB():getBody():getNode()
                return a == ground and b:getTag() or a:getTag()
            end
            local contacts = ge.EventListenerPhysicsContact:create()
            contacts:registerScriptHandler(function(contact)
                local tag = tagOf(contact)
                grounded[tag] = grounded[tag] + 1
                return true
            end, ge.Handler.EVENT_PHYSICS_CONTACT_BEGIN)
            contacts:registerScriptHandler(function(contact)
                local tag = tagOf(contact)
                grounded[tag] = grounded[tag] - 1
                if grounded[tag] < 0 then wrong[#wrong + 1] = "separate before begin: " .. tag end
            end, ge.Handler.EVENT_PHYSICS_CONTACT_SEPARATE)
            level:getEventDispatcher():addEventListenerWithSceneGraphPriority(contacts, level)

            -- The game's own event, sent by the level every frame.
            sent, heard, touches = 0, 0, 0
            level:getEventDispatcher():addEventListenerWithSceneGraphPriority(
                ge.EventListenerCustom:create("level_tick", function() heard = heard + 1 end), level)
            level:scheduleUpdateWithPriorityLua(function()
                sent = sent + 1
                level:getEventDispatcher():dispatchEvent(ge.EventCustom:new("level_tick"))
            end, 0)
            local touch = ge.EventListenerTouchOneByOne:create()
            touch:registerScriptHandler(function() touches = touches + 1 return true end,
                                        ge.Handler.EVENT_TOUCH_BEGAN)
            level:getEventDispatcher():addEventListenerWithSceneGraphPriority(touch, level)
        )") + enter);
        // Counts the frames until the hand-over, at most 60. It is used after the loop to show
        // that the transition did take time.
        int during = 0;
        for (; during < 60; ++during) {
            frame();
            // The check comes before the touch on purpose. A touch sent after the hand-over would
            // reach the level and spoil the count of 0 expected below.
            if (eval("d:getRunningScene() == level") == "true") break;
            touch("began", 32, 32);
            touch("ended", 32, 32);
        }
        // Without this, a transition that ended at once would let the touch check pass with no
        // touch ever sent.
        EXPECT_GT(during, 20) << "the transition ran a while";
        EXPECT_EQ(eval("d:getRunningScene() == level"), "true");
        EXPECT_EQ(eval("touches"), "0") << "no touch during the transition";
        // One value per body, in the order of the tags: the two crates, then the hero. A body with
        // a missed begin would show 0, and one that heard it twice would show 2.
        EXPECT_EQ(eval("table.concat(grounded, ' ')"), "1 1 1") << "each body heard its begin";
        // sent goes up just before the dispatch and heard in the listener, so equal numbers mean
        // that no event was dropped. More than 20 shows that the level was updated during the
        // transition and not just after it.
        EXPECT_EQ(eval("sent > 20 and heard == sent"), "true") << eval("sent .. ' sent, ' .. heard .. ' heard'");

        // The same touch as in the loop, now with the level running, proves that the listener
        // works and that the 0 above came from the held input.
        touch("began", 32, 32);
        touch("ended", 32, 32);
        EXPECT_EQ(eval("touches"), "1") << "touches reach the level after the transition";
        // The hero jumps: its separate comes after its begin.
        ok("level:getChildByTag(3):getPhysicsBody():setVelocity({x = 0, y = 200})");
        // A few frames for the hero to rise and lose contact. The crates are left alone, so their
        // counters must stay at 1.
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(eval("table.concat(grounded, ' ')"), "1 1 0");
        EXPECT_EQ(eval("table.concat(wrong, ', ')"), "");
        // A pushed level has the title below it, so it is left by a pop. After replaceScene the
        // next pass's title takes the level's place.
        if (std::string(enter).find("pushScene") != std::string::npos) ok("d:popScene()");
        frame();
        // Balances the retain made when the level was built. The global is cleared too, so that
        // later code does not use the old wrapper.
        ok("level:release(); level = nil");
    }
}

// Follows one fade from red to green by its pixels, then checks what the create functions of
// several transitions return or raise.
TEST_F(TransitionMenuBindings, ReplaceSceneThroughATransition) {
    ok("d = ge.Director:getInstance()\n"
       "red = ge.Scene:create(); red:addChild(ge.LayerColor:create({r = 255, g = 0, b = 0, a = 255}))\n"
       "d:runWithScene(red)");
    frame();
    frame();
    EXPECT_EQ(pixel(32, 32), (RGBA{255, 0, 0, 255}));
    ok("green = ge.Scene:create(); green:addChild(ge.LayerColor:create({r = 0, g = 255, b = 0, a = 255}))\n"
       "t = ge.TransitionFade:create(0.2, green, {r = 255, g = 255, b = 255})\n"
       "d:replaceScene(t)");
    EXPECT_EQ(eval("tolua.type(t)"), "ge.TransitionFade");
    frame();
    EXPECT_TRUE(Director::getInstance()->getEventDispatcher()->isInputHeld());
    for (int i = 0; i < 8; ++i) frame();
    const RGBA mid = pixel(32, 32);  // towards white
    // Red and green both have 0 in the blue channel, so a blue value above 100 can come only from
    // the white the fade passes through.
    EXPECT_GT(mid[2], 100);
    // 19 frames have now run since the replacement, which must be enough for the 0.2 second fade
    // to end and hand over to green.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(eval("d:getRunningScene() == green"), "true");
    EXPECT_EQ(pixel(32, 32), (RGBA{0, 255, 0, 255}));
    EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->isInputHeld());

    // Creation forms and their messages; the red scene is gone with the hand-over.
    ok("other = ge.Scene:create(); other:retain()");
    EXPECT_EQ(eval("tolua.type(ge.TransitionFlipX:create(0.5, other))"), "ge.TransitionFlipX");
    EXPECT_EQ(eval("tolua.type(ge.TransitionPageTurn:create(0.5, other, true))"), "ge.TransitionPageTurn");
    // The transition is asked for the grid action it would run, without being started.
    EXPECT_EQ(eval("tolua.type(ge.TransitionSplitRows:create(1, other):action())"), "ge.SplitRows");
    EXPECT_EQ(eval("tolua.type(ge.TransitionProgressRadialCCW:create(1, other))"),
              "ge.TransitionProgressRadialCCW");
    // With a single form, a wrong call is answered with the count. TransitionFlipX below has two
    // forms, so its message names the argument that fits neither.
    EXPECT_EQ(run("ge.TransitionScene:create(1)"),
              "ge.TransitionScene:create has wrong number of arguments: 1, was expecting 2\n ");
    EXPECT_EQ(run("ge.TransitionFlipX:create(1, 2)"),
              "ge.TransitionFlipX:create: argument 2 is a number,"
              " which fits none of its forms (number, Scene) | (number, Scene, int)");
    // A missing scene gives nil and not an error, and so does the scene that is already running. A
    // script has to test the result before handing it to replaceScene.
    EXPECT_EQ(eval("ge.TransitionFade:create(1, nil)"), "nil");
    EXPECT_EQ(eval("ge.TransitionFade:create(1, green)"), "nil");  // the running scene
    ok("other:release()");
}

// Taps one menu item in three states: working, disabled, and enabled without its function. A
// toggle item in the same menu is then driven by calls.
TEST_F(TransitionMenuBindings, AMenuItemCallsItsLuaFunction) {
    // The item gets no position of its own and is expected under the tap at (32, 32). The toggle
    // is moved to (200, 200), outside the 64 x 64 view, so that it cannot take the tap.
    ok("d = ge.Director:getInstance(); scene = ge.Scene:create(); d:runWithScene(scene)\n"
       "normal = ge.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 20, 20)\n"
       "item = ge.MenuItemSprite:create(normal, nil)\n"
       "item:setTag(7)\n"
       "taps = {}\n"
       "item:registerScriptTapHandler(function(tag, sender) taps[#taps + 1] = tag .. ':' .. tolua.type(sender) end)\n"
       "toggle = ge.MenuItemToggle:create(ge.MenuItemFont:create('a'), ge.MenuItemFont:create('b'))\n"
       "toggle:setPosition(200, 200)\n"
       "menu = ge.Menu:create(item, toggle)\n"
       "scene:addChild(menu)");
    frame();
    frame();
    touch("began", 32, 32);
    touch("ended", 32, 32);
    // The function receives the item's tag, set to 7 above, and the item itself with its own
    // class.
    EXPECT_EQ(eval("table.concat(taps, ' ')"), "7:ge.MenuItemSprite");
    ok("item:setEnabled(false)");
    touch("began", 32, 32);
    touch("ended", 32, 32);
    // Enabling and unregistering together makes sure that the next tap is silent because the
    // function is gone, not because the item is still disabled.
    ok("item:setEnabled(true); item:unregisterScriptTapHandler()");
    touch("began", 32, 32);
    touch("ended", 32, 32);
    // One check covers both silent taps: the count is still 1 from the first.
    EXPECT_EQ(eval("#taps"), "1");

    // The toggle has two items and starts at index 0, so three activations go 1, 0, 1.
    ok("toggle:activate(); toggle:activate(); toggle:activate()");
    EXPECT_EQ(eval("toggle:getSelectedIndex()"), "1");
    ok("toggle:setSelectedIndex(9)");  // refused
    EXPECT_EQ(eval("toggle:getSelectedIndex()"), "1");
    EXPECT_EQ(eval("ge.MenuItemFont:getFontSize()"), "32");
    EXPECT_EQ(eval("ge.MenuItemFont:getFontName()"), "Marker Felt");
    // One item per row in two rows: the numbers add up to the menu's two items. The width checked
    // next is still the 20 of the blue layer.
    ok("menu:alignItemsInColumns(1, 1)");
    EXPECT_EQ(eval("item:rect().width"), "20");
}

// First checks effects that are created but not running, then runs one on a grid node and one on a
// plain node.
TEST_F(TransitionMenuBindings, GridEffectsAndTheirGrids) {
    ok("d = ge.Director:getInstance(); scene = ge.Scene:create(); d:runWithScene(scene)\n"
       "node = ge.NodeGrid:create(); scene:addChild(node)\n"
       "ripple = ge.Ripple3D:create(1, {width = 4, height = 4}, {x = 32, y = 32}, 20, 2, 3)");
    EXPECT_EQ(eval("node:getGrid()"), "nil");
    // getGrid builds a new grid at each call, so two results are never the same object. A caller
    // who wants to keep working on one must hold on to it.
    EXPECT_EQ(eval("ripple:getGrid() ~= ripple:getGrid()"), "true");
    EXPECT_EQ(eval("tolua.type(ripple:getGrid())"), "ge.Grid3D");
    EXPECT_EQ(eval("ge.PageTurn3D:create(1, {width = 2, height = 2}):getGrid():getNeedDepthTestForBlit()"), "true");
    // The effect is a 32-bit float near 0.7. Lua holds numbers as doubles and prints 14 digits, so
    // the rounding of the float shows.
    EXPECT_EQ(eval("ge.Lens3D:create(1, {width = 2, height = 2}, {x = 0, y = 0}, 5):getLensEffect()"),
              "0.69999998807907");
    EXPECT_EQ(eval("ge.SplitRows:create(1, 3):getGrid():getGridSize().height"), "3");
    // The value equals (2 / 4)^6: the tile's 1 + 1 over the grid's 4 + 4 scaled by the time 0.5.
    EXPECT_EQ(eval("ge.FadeOutTRTiles:create(1, {width = 4, height = 4}):testFunc({width = 1, height = 1}, 0.5)"),
              "0.015625");
    // Here the ratio is the other way up: the grid's 4 + 4 at time 0 over the tile's 1 + 1 gives
    // 4^6 = 4096.
    EXPECT_EQ(eval("ge.FadeOutBLTiles:create(1, {width = 4, height = 4}):testFunc({width = 1, height = 1}, 0)"),
              "4096");
    EXPECT_EQ(run("ge.TurnOffTiles:create(1, {width = 2, height = 2}, 1, 2)"),
              "ge.TurnOffTiles:create has wrong number of arguments: 4, was expecting 2");
    // A grid with no columns is refused with nil, not with an error.
    EXPECT_EQ(eval("ge.Waves3D:create(1, {width = 0, height = 2}, 1, 1)"), "nil");

    ok("node:runAction(ge.Sequence:create(ripple, ge.StopGrid:create()))");
    // Well inside the ripple's one second, so the node must have its grid and the grid must be
    // active.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(eval("tolua.type(node:getGrid())"), "ge.Grid3D");
    EXPECT_EQ(eval("node:getGrid():isActive()"), "true");
    // 66 frames in all take the sequence past the ripple and into StopGrid. The grid is switched
    // off but stays on the node, or isActive could not be called on it.
    for (int i = 0; i < 62; ++i) frame();
    EXPECT_EQ(eval("node:getGrid():isActive()"), "false");
    // On a plain node a grid action does nothing and breaks nothing.
    ok("plain = ge.Node:create(); scene:addChild(plain)\n"
       "plain:runAction(ge.Sequence:create(ge.ShakyTiles3D:create(0.05, {width = 2, height = 2}, 0, false),"
       " ge.ReuseGrid:create(1), ge.StopGrid:create()))");
    // Enough for the 0.05 second effect and the two grid actions after it; the test passes if
    // nothing fails while they run on a node without a grid.
    for (int i = 0; i < 6; ++i) frame();
}

// A game's pad claimed a finger and a key was down when the level ended
// through a fade: lifted during the fade, the pad hears the touch cancelled
// once and the key listener hears the release; a finger put down during the
// fade and lifted after it reaches neither level.
TEST_F(TransitionMenuBindings, AFingerOnThePadWhenTheLevelFadesOutLetsGo) {
    // The handlers share one list, so the final text checks order as well as content. Returning
    // true on began claims the touch. The pads hang on their scenes' layers, while the key
    // listener has a fixed priority and belongs to no scene. nextLevel is retained because it is
    // created well before the transition takes it.
    ok("d = ge.Director:getInstance(); disp = d:getEventDispatcher(); heard = {}\n"
       "function pad(scene, name)\n"
       "  local layer = ge.Layer:create(); scene:addChild(layer)\n"
       "  local l = ge.EventListenerTouchOneByOne:create()\n"
       "  for _, phase in ipairs({'BEGAN', 'MOVED', 'ENDED', 'CANCELLED'}) do\n"
       "    l:registerScriptHandler(function(t, e)\n"
       "      heard[#heard + 1] = name .. ' ' .. phase:lower() .. ' ' .. t:getId(); return true\n"
       "    end, ge.Handler['EVENT_TOUCH_' .. phase])\n"
       "  end\n"
       "  disp:addEventListenerWithSceneGraphPriority(l, layer)\n"
       "end\n"
       "level = ge.Scene:create(); pad(level, 'level'); d:runWithScene(level)\n"
       "nextLevel = ge.Scene:create(); nextLevel:retain(); pad(nextLevel, 'next')\n"
       "keys = ge.EventListenerKeyboard:create()\n"
       "keys:registerScriptHandler(function(code) heard[#heard + 1] = 'press ' .. code end,\n"
       "                           ge.Handler.EVENT_KEYBOARD_PRESSED)\n"
       "keys:registerScriptHandler(function(code) heard[#heard + 1] = 'release ' .. code end,\n"
       "                           ge.Handler.EVENT_KEYBOARD_RELEASED)\n"
       "disp:addEventListenerWithFixedPriority(keys, 1)");
    // Takes the view's method as a pointer, so one helper serves begin, move and end. The point is
    // the middle of the view, where y is 32 counted from either side, so no flip is needed.
    auto finger = [this](void (GLView::*phase)(int, intptr_t[], float[], float[]), intptr_t id) {
        float x = 32, y = 32;
        (stage->view->*phase)(1, &id, &x, &y);
    };
    // Keys go straight to the director's event sink and not through the view as the fingers do.
    // The event lives on the stack and lasts just for the call.
    auto key = [](int code, bool pressed) {
        EventKeyboard event(code, pressed);
        Director::getInstance()->getEventSink()->deliverInput(&event);
    };
    frame();
    frame();
    // Finger 1 and key 3 go down while the level still runs, so the pad has claimed the touch
    // before the fade begins.
    finger(&GLView::handleTouchesBegin, 1);
    key(3, true);
    ok("d:replaceScene(ge.TransitionFade:create(0.2, nextLevel))");
    frame();
    // Finger 2 lands during the fade, when input is held. Finger 1 then moves and lifts, and the
    // pad must hear neither as "moved" or "ended".
    finger(&GLView::handleTouchesBegin, 2);
    finger(&GLView::handleTouchesMove, 1);
    finger(&GLView::handleTouchesEnd, 1);
    key(3, false);
    // Waits for the hand-over itself and not a fixed number of frames. The assert after it stops
    // the test on a timeout, since finger 2 must lift after the change of scene for the check to
    // mean something.
    for (int i = 0; i < 60 && eval("d:getRunningScene() == nextLevel") != "true"; ++i) frame();
    ASSERT_EQ(eval("d:getRunningScene() == nextLevel"), "true") << "handed over within 60 frames";
    // The director runs the scene now, so the hold taken at the start can go.
    ok("nextLevel:release()");
    finger(&GLView::handleTouchesMove, 2);
    finger(&GLView::handleTouchesEnd, 2);
    // The 0 is the id the engine gives the touch, not the 1 passed to the view. Finger 2 leaves no
    // trace for either pad, and the cancel comes once, before the key's release.
    EXPECT_EQ(eval("table.concat(heard, ', ')"), "level began 0, press 3, level cancelled 0, release 3");
}

}  // namespace
}  // namespace ge::test
