// Touches, events, listeners and the dispatcher as scripts use them: Lua
// listeners receive injected touches and events dispatched by the engine.
#include "LuaServicesFixture.h"

#include "core/EventAcceleration.h"
#include "core/EventCustom.h"
#include "core/EventKeyboard.h"
#include "core/EventMouse.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace luaservices {
namespace {

using EventBindings = LuaServicesTest;

// Every handler kind has its name in ge.Handler, with the registry's number.
TEST_F(EventBindings, HandlerKindsHaveTheirNames) {
    using H = ge::ScriptHandlerMgr::HandlerType;
    // A sample of the names, each beside the engine's enumerator. The expected numbers are taken
    // from the enum, so the test fails when the script table and the enum drift apart, not when
    // both are renumbered together.
    struct Kind {
        const char* name;
        H kind;
    } kinds[] = {{"NODE", H::NODE},
                 {"EVENT_KEYBOARD_PRESSED", H::EVENT_KEYBOARD_PRESSED},
                 {"EVENT_KEYBOARD_RELEASED", H::EVENT_KEYBOARD_RELEASED},
                 {"EVENT_TOUCH_BEGAN", H::EVENT_TOUCH_BEGAN},
                 {"EVENT_TOUCHES_CANCELLED", H::EVENT_TOUCHES_CANCELLED},
                 {"EVENT_MOUSE_DOWN", H::EVENT_MOUSE_DOWN},
                 {"EVENT_MOUSE_SCROLL", H::EVENT_MOUSE_SCROLL},
                 {"SCHEDULE_UPDATE", H::SCHEDULE_UPDATE},
                 {"SKEL_ANIMATION_EVENT", H::SKEL_ANIMATION_EVENT}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(eval(std::string("ge.Handler.") + k.name), std::to_string(static_cast<int>(k.kind))) << k.name;
    }
    // The contact names give what the contact listener takes, which the
    // guide tells scripts to pass it.
    EXPECT_EQ(eval("ge.Handler.EVENT_PHYSICS_CONTACT_BEGIN"), "53");
    // This is the one number the uniqueness check below lets through twice. pairs visits the names
    // in no fixed order, so the exception has to go by number and not by which name comes first.
    EXPECT_EQ(eval("ge.Handler.EVENT_PHYSICS_CONTACT_SEPARATE"), "56");
    // Names only for kinds that exist: no two names share a number but the
    // contact listener's separate kind and SCHEDULE_UPDATE.
    ok("handlerNames = 0 local seen = {} for k, v in pairs(ge.Handler) do "
       "assert(not seen[v] or v == 56, 'twice ' .. v) seen[v] = true handlerNames = handlerNames + 1 end");
    // Adding or dropping a name in ge.Handler changes this count, so it has to be updated with the
    // table.
    EXPECT_EQ(eval("handlerNames"), "55");
}

// Registers a one-by-one listener whose handlers log "phase:x,y" (GL
// coordinates) into `seen`; began claims the touch when `claim` is true.
const char* kTouchListener = R"(
    seen = {}
    claim = true
    local function log(phase)
        return function(touch, event)
            local p = touch:getLocation()
            seen[#seen + 1] = phase .. ':' .. math.floor(p.x + 0.5) .. ',' .. math.floor(p.y + 0.5)
            if phase == 'began' then return claim end
        end
    end
    listener = ge.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(log('began'), 40)
    listener:registerScriptHandler(log('moved'), 41)
    listener:registerScriptHandler(log('ended'), 42)
    ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
)";

TEST_F(EventBindings, TouchListenerGetsInjectedTouchesInGLCoordinates) {
    ge::test::FakeGLView* view = installView(320, 480);
    // The script leaves listener, seen and claim as globals, and the handlers look them up on each
    // call. A later chunk can therefore empty seen or turn claim off without registering anything
    // again.
    ok(kTouchListener);
    ge::PoolManager::getInstance()->getCurrentPool()->clear();  // the dispatcher keeps the listener alive

    // The arguments are parallel lists of ids, x and y values in view coordinates. With a height
    // of 480, y = 20 becomes 480 - 20 = 460 and y = 40 becomes 440.
    view->begin({7}, {10}, {20});
    view->move({7}, {15}, {40});
    view->finish({7}, {15}, {40});
    EXPECT_EQ(eval("table.concat(seen, ' ')"), "began:10,460 moved:15,440 ended:15,440");

    // A touch the script does not claim brings no moves or end.
    ok("seen = {}; claim = false");
    // The began handler now returns false, so only its own entry is logged: 480 - 1 = 479.
    view->begin({8}, {1}, {1});
    view->move({8}, {2}, {2});
    view->finish({8}, {2}, {2});
    EXPECT_EQ(eval("table.concat(seen, ' ')"), "began:1,479");
}

TEST_F(EventBindings, TouchesFollowTheDesignResolution) {
    ge::test::FakeGLView* view = installView(640, 960);
    // The frame is twice the design size on both axes, so the scale is 2. A touch at (100, 200)
    // lands at x = 100 / 2 = 50 and y = 480 - 200 / 2 = 380.
    view->setDesignResolutionSize(320, 480, ge::ResolutionPolicy::FIT);
    ok(kTouchListener);
    view->begin({1}, {100}, {200});
    view->finish({1}, {100}, {200});
    EXPECT_EQ(eval("seen[1]"), "began:50,380");
    // A finished touch leaves the view's list. The next touch is begun and deliberately not
    // finished, so that the list has an element whose type can be read.
    EXPECT_EQ(eval("#ge.Director:getInstance():getOpenGLView():getAllTouches()"), "0");
    view->begin({2}, {100}, {200});
    EXPECT_EQ(eval("tolua.type(ge.Director:getInstance():getOpenGLView():getAllTouches()[1])"), "ge.Touch");
}

TEST_F(EventBindings, AllAtOnceListenerGetsTheBatch) {
    ge::test::FakeGLView* view = installView(100, 100);
    // Kind 44 fires on the begin and 46 on the finish. Each entry is the number of touches, then
    // the event code, so one call carrying both fingers gives "2:0", where one call per finger
    // would give "1:0" twice.
    ok("counts = {}; l = ge.EventListenerTouchAllAtOnce:create(); "
       "l:registerScriptHandler(function(touches, event) counts[#counts + 1] = #touches .. ':' .. event:getEventCode() end, 44); "
       "l:registerScriptHandler(function(touches, event) counts[#counts + 1] = #touches .. ':' .. event:getEventCode() end, 46); "
       "ge.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(l, 1)");
    view->begin({1, 2}, {10, 20}, {10, 20});
    view->finish({1, 2}, {10, 20}, {10, 20});
    EXPECT_EQ(eval("table.concat(counts, ' ')"), "2:0 2:2");
}

TEST_F(EventBindings, CustomEventFromTheEngineReachesLuaListeners) {
    // Both ways of listening are covered: a listener created and then added, and one made by the
    // dispatcher itself. Each logs its own prefix, so the joined string shows that both ran once
    // and in which order.
    ok("got = {}; d = ge.Director:getInstance():getEventDispatcher(); "
       "l = ge.EventListenerCustom:create('level_done', function(e) got[#got + 1] = 'create:' .. e:getEventName() .. ':' .. e:getType() end); "
       "d:addEventListenerWithFixedPriority(l, 1); "
       "added = d:addCustomEventListener('level_done', function(e) got[#got + 1] = 'added:' .. tolua.type(e) end)");
    EXPECT_EQ(eval("tolua.type(added)"), "ge.EventListenerCustom");
    dir->getEventDispatcher()->dispatchCustomEvent("level_done");
    // Nobody listens to this name. An entry from it would show up in the string compared below.
    dir->getEventDispatcher()->dispatchCustomEvent("other");
    EXPECT_EQ(eval("table.concat(got, ' ')"), "create:level_done:6 added:ge.EventCustom");

    // Without a function the listener is added and calls nothing.
    ok("got = {}; d:removeCustomEventListeners('level_done'); quiet = d:addCustomEventListener('level_done', true)");
    dir->getEventDispatcher()->dispatchCustomEvent("level_done");
    // This covers two things: removal by name took out both earlier listeners, and the new one,
    // given true in place of a function, ran nothing.
    EXPECT_EQ(eval("#got"), "0");
    EXPECT_EQ(eval("tolua.type(quiet)"), "ge.EventListenerCustom");

    // Events made in Lua reach engine listeners through the dispatcher.
    std::string seen;
    dir->getEventDispatcher()->addCustomEventListener("from_lua", [&](ge::EventCustom* e) { seen = e->getEventName(); });
    ok("d:dispatchEvent(ge.EventCustom:new('from_lua'))");
    EXPECT_EQ(seen, "from_lua");
}

TEST_F(EventBindings, KeyboardMouseAndAccelerationListeners) {
    // The handlers differ in what they receive: keyboard ones get the key code and the event, the
    // mouse one only the event, and the acceleration one the sample and the event. The
    // acceleration listener takes its function at creation, with no handler kind.
    ok("log = {}; d = ge.Director:getInstance():getEventDispatcher(); "
       "k = ge.EventListenerKeyboard:create(); "
       "k:registerScriptHandler(function(code, e) log[#log + 1] = 'down' .. code end, 38); "
       "k:registerScriptHandler(function(code, e) log[#log + 1] = 'up' .. code end, 39); "
       "d:addEventListenerWithFixedPriority(k, 1); "
       "m = ge.EventListenerMouse:create(); "
       "m:registerScriptHandler(function(e) log[#log + 1] = 'mouse' .. e:getMouseButton() .. '@' .. e:getCursorX() end, 48); "
       "d:addEventListenerWithFixedPriority(m, 1); "
       "a = ge.EventListenerAcceleration:create(function(acc, e) log[#log + 1] = 'acc' .. acc.x .. ',' .. acc.z end); "
       "d:addEventListenerWithFixedPriority(a, 1)");
    // The second constructor argument says whether the key is down; it selects handler 38 for true
    // and 39 for false. The events can live on the stack because the handlers run before
    // dispatchEvent returns.
    ge::EventKeyboard pressed(7, true), released(7, false);
    dir->getEventDispatcher()->dispatchEvent(&pressed);
    dir->getEventDispatcher()->dispatchEvent(&released);
    ge::EventMouse down(ge::EventMouse::MouseEventType::MOUSE_DOWN);
    down.setMouseButton(1);
    down.setCursorPosition(12, 3);
    dir->getEventDispatcher()->dispatchEvent(&down);
    ge::Acceleration sample;
    // Both values are exact in binary, so Lua prints them as "0.5" and "-1" with no rounding.
    sample.x = 0.5;
    sample.z = -1;
    ge::EventAcceleration tilt(sample);
    dir->getEventDispatcher()->dispatchEvent(&tilt);
    EXPECT_EQ(eval("table.concat(log, ' ')"), "down7 up7 mouse1@12 acc0.5,-1");
}

TEST_F(EventBindings, ClonedListenersCallTheSameFunctionOnTheirOwn) {
    ge::test::FakeGLView* view = installView(100, 100);
    ok(kTouchListener);
    // The copy is made while the original is still registered, and the original is removed before
    // the copy is added. With both on the dispatcher, the touch could be logged by either one.
    ok("copy = listener:clone(); d = ge.Director:getInstance():getEventDispatcher(); "
       "d:removeEventListener(listener); d:addEventListenerWithFixedPriority(copy, 1)");
    EXPECT_EQ(eval("tolua.type(copy)"), "ge.EventListenerTouchOneByOne");
    EXPECT_EQ(eval("rawequal(copy, listener)"), "false");
    ge::PoolManager::getInstance()->getCurrentPool()->clear();  // the removed original goes, its handlers with it
    view->begin({3}, {5}, {5});
    view->finish({3}, {5}, {5});
    // The clone still logs after the original is gone, so touch handlers are copied along with it,
    // unlike the function of a custom listener in the next test. claim is still true, so the end
    // arrives too; y is 100 - 5 = 95.
    EXPECT_EQ(eval("table.concat(seen, ' ')"), "began:5,95 ended:5,95");
}

TEST_F(EventBindings, EngineClonesOfCustomListenersLiveOnTheOriginalsFunction) {
    // Only the copy is added to the dispatcher. The original is kept alive by the autorelease pool
    // alone; the Lua global l does not hold it, which is why clearing the pool further down ends
    // it.
    ok("n = 0; d = ge.Director:getInstance():getEventDispatcher(); "
       "l = ge.EventListenerCustom:create('hit', function() n = n + 1 end); copy = l:clone(); "
       "d:addEventListenerWithFixedPriority(copy, 1)");
    EXPECT_EQ(eval("tolua.type(copy)"), "ge.EventListenerCustom");
    dir->getEventDispatcher()->dispatchCustomEvent("hit");
    EXPECT_EQ(eval("n"), "1");
    // The original owned the function: once it is gone the clone calls nothing.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    dir->getEventDispatcher()->dispatchCustomEvent("hit");
    EXPECT_EQ(eval("n"), "1");
    // No Lua function is left registered, so the original gave up its reference when it went and
    // the clone, still on the dispatcher, holds none.
    EXPECT_EQ(toluafix_function_count(L), 0);
}

TEST_F(EventBindings, TouchAndMouseEventPoints) {
    // The first call places the touch, so the start and previous points both equal the current one
    // and the delta is zero. The second call moves the old point (10, 20) to previous and leaves
    // the start where it was.
    ok("t = ge.Touch:new(); t:setTouchInfo(5, 10, 20)");
    EXPECT_EQ(eval("t:getLocationInView().x .. ',' .. t:getPreviousLocationInView().y .. ',' .. t:getStartLocationInView().x"),
              "10,20,10");
    EXPECT_EQ(eval("t:getDelta().x .. ',' .. t:getDelta().y"), "0,0");
    ok("t:setTouchInfo(5, 30, 40)");
    EXPECT_EQ(eval("t:getLocationInView().x .. ',' .. t:getPreviousLocationInView().x .. ',' .. t:getStartLocationInView().y"),
              "30,10,20");
    EXPECT_EQ(eval("t:getId()"), "5");
    // The method is called as getId, but its message says getID.
    EXPECT_EQ(run("t:getId(1)"), "ge.Touch:getID has wrong number of arguments: 1, was expecting 0 \n");
    EXPECT_EQ(run("ge.Touch:new(1)"), "ge.Touch:Touch has wrong number of arguments: 1, was expecting 0 \n");

    ok("m = ge.EventMouse:new(3)");
    // The button is -1 until one is set.
    EXPECT_EQ(eval("m:getMouseButton()"), "-1");
    EXPECT_EQ(eval("m:getType()"), "3");
    ok("m:setCursorPosition(10, 20)");
    // As with a touch, the first position becomes the start point. The previous point differs: it
    // keeps its initial 0 here, where a touch would already report 10.
    EXPECT_EQ(eval("m:getLocationInView().x .. ',' .. m:getStartLocationInView().y .. ',' .. m:getPreviousLocationInView().x"),
              "10,20,0");
    EXPECT_EQ(eval("m:getCursorX() .. ',' .. m:getCursorY()"), "10,20");
    EXPECT_EQ(run("ge.EventMouse:new('x')"),
              "invalid arguments in function 'lua_ge_EventMouse_constructor': argument 1 is a string;"
              " it takes (int)");
    EXPECT_EQ(run("ge.EventKeyboard:new(1)"),
              "ge.EventKeyboard:EventKeyboard has wrong number of arguments: 1, was expecting 2 \n");

    ok("et = ge.EventTouch:new(); et:setEventCode(2)");
    EXPECT_EQ(eval("et:getEventCode() .. ',' .. et:getType() .. ',' .. tostring(et:isStopped())"), "2,0,false");
    ok("et:stopPropagation()");
    EXPECT_EQ(eval("et:isStopped()"), "true");
    // No listener is handling this event, so it has no target and the script gets nil.
    EXPECT_EQ(eval("et:getCurrentTarget()"), "nil");
}

TEST_F(EventBindings, DispatcherOfItsOwn) {
    ok("d = ge.EventDispatcher:new(); calls = 0; "
       "l = ge.EventListenerCustom:create('ping', function() calls = calls + 1 end); "
       "d:addEventListenerWithFixedPriority(l, 1)");
    // A dispatcher made by a script starts disabled. Events sent meanwhile are dropped, not
    // queued: after enabling and one more dispatch the count is 1, not 2.
    EXPECT_EQ(eval("d:isEnabled()"), "false");
    ok("d:dispatchEvent(ge.EventCustom:new('ping'))");
    EXPECT_EQ(eval("calls"), "0");
    ok("d:setEnabled(true); d:dispatchEvent(ge.EventCustom:new('ping'))");
    EXPECT_EQ(eval("calls"), "1");
    // Kinds outside 1..5 remove nothing.
    ok("d:removeEventListenersForType(0); d:removeEventListenersForType(6); d:removeEventListenersForType(8); "
       "d:dispatchEvent(ge.EventCustom:new('ping'))");
    EXPECT_EQ(eval("calls"), "2");
    ok("l:setEnabled(false); d:dispatchEvent(ge.EventCustom:new('ping'))");
    // Disabling a listener does not make it unavailable. It stays registered with its function and
    // is merely skipped, so the count remains 2.
    EXPECT_EQ(eval("calls .. ',' .. tostring(l:isEnabled()) .. ',' .. tostring(l:checkAvailable())"), "2,false,true");
    ok("d:removeAllEventListeners(); l2 = ge.EventListenerTouchOneByOne:create()");
    EXPECT_EQ(eval("l2:checkAvailable()"), "false");  // no began handler yet
    EXPECT_EQ(eval("l2:isSwallowTouches()"), "false");
    ok("l2:setSwallowTouches(true)");
    EXPECT_EQ(eval("l2:isSwallowTouches()"), "true");
    // Kind 44 belongs to the all-at-once listener, which accepts it in a test above. The
    // one-by-one listener refuses it with an error and does not silently ignore it.
    EXPECT_EQ(run("l2:registerScriptHandler(function() end, 44)"),
              "invalid arguments in function 'lua_ge_EventListenerTouchOneByOne_registerScriptHandler'");
}

TEST_F(EventBindings, PausingListenersOfANodeAndItsChildren) {
    // The scene is made the running one before any node joins it, so the nodes that own the
    // listeners are part of a live scene graph.
    ok("d = ge.Director:getInstance(); scene = ge.Scene:create(); d:runWithScene(scene)");
    frame();
    frame();
    // pair is a new local on every turn of the loop, so each closure keeps its own node's name.
    ok("parent = ge.Node:create(); child = ge.Node:create(); parent:addChild(child); scene:addChild(parent); "
       "hits = {}; ed = d:getEventDispatcher(); "
       "for _, pair in ipairs({{'parent', parent}, {'child', child}}) do "
       "  local l = ge.EventListenerCustom:create('tap', function() hits[#hits + 1] = pair[1] end); "
       "  ed:addEventListenerWithSceneGraphPriority(l, pair[2]) end");
    // Clears the log, dispatches once and returns who answered, in order. Emptying hits first
    // keeps each check independent of the one before.
    auto hits = [&] {
        ok("hits = {}");
        dir->getEventDispatcher()->dispatchCustomEvent("tap");
        return eval("table.concat(hits, ' ')");
    };
    // The parent's listener was registered first, yet the child answers first: with scene graph
    // priority the node drawn on top goes ahead.
    EXPECT_EQ(hits(), "child parent");
    ok("ed:pauseEventListenersForTarget(parent)");
    // Without the second argument, pausing stops at the node itself and its child keeps listening.
    EXPECT_EQ(hits(), "child");
    // The parent is resumed first, so the recursive pause starts with both listeners active and
    // the empty result is its work alone.
    ok("ed:resumeEventListenersForTarget(parent); ed:pauseEventListenersForTarget(parent, true)");
    EXPECT_EQ(hits(), "");
    // The resume has to be recursive too, or the child would stay paused. Removing the child's
    // listener afterwards leaves the parent's in place.
    ok("ed:resumeEventListenersForTarget(parent, true); ed:removeEventListenersForTarget(child)");
    EXPECT_EQ(hits(), "parent");
    // The flag must be a real boolean: a table is refused, though Lua itself would count it as
    // true.
    EXPECT_EQ(run("ed:removeEventListenersForTarget(parent, {})"),
              "invalid arguments in function 'lua_ge_EventDispatcher_removeEventListenersForTarget': "
              "argument 2 is a table;"
              " it takes (Node, bool)");
}

}  // namespace
}  // namespace luaservices
