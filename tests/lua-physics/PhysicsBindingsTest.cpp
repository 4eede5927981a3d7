// The physics classes from Lua: bodies on nodes in a physics scene, contact
// handlers, queries, constants and the bindings' error texts.
#include <string>

#include "EngineTest.h"
#include "TestSupport.h"
#include "LuaTestSupport.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/LuaUncountedBoxes.h"

namespace {

class PhysicsBindingsTest : public ge::test::LuaTest {
protected:
    void SetUp() override {
        LuaTest::SetUp();
        director()->getEventDispatcher()->setEnabled(true);  // as a running Director has it
        // A physics scene stepped by hand, a floor, and a ball above it.
        ok("scene = ge.Scene:createWithPhysics(); scene:retain()\n"
           "world = scene:getPhysicsWorld()\n"
           "floor = ge.Node:create()\n"
           "floor:setPhysicsBody(ge.PhysicsBody:createEdgeSegment({x = 0, y = 0}, {x = 400, y = 0}))\n"
           "scene:addChild(floor)\n"
           "ball = ge.Sprite:create()\n"
           "ball:setPhysicsBody(ge.PhysicsBody:createCircle(10))\n"
           "ball:setPosition(200, 60)\n"
           "scene:addChild(ball)\n"
           "function run(n) for i = 1, n do scene:update(1 / 60) end end");
    }
    void TearDown() override {
        ok("scene:release()");
        LuaTest::TearDown();
    }
};

TEST_F(PhysicsBindingsTest, ABallFallsOntoTheFloorAndALuaListenerHearsIt) {
    ok("begins = 0; separates = 0\n"
       "ball:getPhysicsBody():setContactTestBitmask(1)\n"
       "floor:getPhysicsBody():setContactTestBitmask(1)\n"
       "listener = ge.EventListenerPhysicsContact:create()\n"
       "listener:registerScriptHandler(function(contact)\n"
       "  begins = begins + 1\n"
       "  shapes = tolua.type(contact:getShapeA()) .. ',' .. tolua.type(contact:getShapeB())\n"
       "  return true\n"
       "end, 53)\n"
       "listener:registerScriptHandler(function(contact) separates = separates + 1 end, 56)\n"
       "listener:registerScriptHandler(function() error('kind 57 is no contact kind') end, 57)\n"
       "scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "run(120)");
    EXPECT_EQ(eval("begins > 0"), "true");
    EXPECT_EQ(eval("math.abs(ball:getPositionY() - 11) < 0.2"), "true");  // radius 10, border 1
    EXPECT_NE(eval("shapes").find("ge.PhysicsShapeCircle"), std::string::npos);
    EXPECT_NE(eval("shapes").find("ge.PhysicsShapeEdgeSegment"), std::string::npos);
    EXPECT_EQ(eval("ball:getPhysicsBody():getWorld() ~= nil"), "true");
    EXPECT_EQ(eval("tolua.type(world:getScene())"), "ge.Scene");
    ok("scene:getEventDispatcher():removeEventListener(listener)");
}

// The names of ge.Handler, which the guide tells scripts to use, reach the
// handler they name (they gave the kinds one below, so BEGIN was dropped
// and PRESOLVE heard the begin).
TEST_F(PhysicsBindingsTest, TheHandlerNamesReachTheContactKindTheyName) {
    ok(R"(ball:getPhysicsBody():setContactTestBitmask(1)
          floor:getPhysicsBody():setContactTestBitmask(1)
          calls = {begin = 0, pre = 0, post = 0}
          listener = ge.EventListenerPhysicsContact:create()
          local H = ge.Handler
          listener:registerScriptHandler(function() calls.begin = calls.begin + 1 return true end,
                                         H.EVENT_PHYSICS_CONTACT_BEGIN)
          listener:registerScriptHandler(function() calls.pre = calls.pre + 1 return true end,
                                         H.EVENT_PHYSICS_CONTACT_PRESOLVE)
          listener:registerScriptHandler(function() calls.post = calls.post + 1 end,
                                         H.EVENT_PHYSICS_CONTACT_POSTSOLVE)
          scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
          run(120)
          scene:getEventDispatcher():removeEventListener(listener))");
    // A begin per touch-down (the ball may bounce), a solve per step of contact.
    EXPECT_EQ(eval("calls.begin >= 1 and calls.begin < calls.pre and calls.pre == calls.post"), "true")
        << eval("calls.begin .. ' ' .. calls.pre .. ' ' .. calls.post");
}

// The contact data a begin handler sees: the points of this step, no data
// of a step before, and a fresh table per call.
TEST_F(PhysicsBindingsTest, ABeginHandlerReadsTheContactData) {
    ok(R"(ball:getPhysicsBody():setContactTestBitmask(1)
          floor:getPhysicsBody():setContactTestBitmask(1)
          listener = ge.EventListenerPhysicsContact:create()
          listener:registerScriptHandler(function(contact)
            if seen then return true end
            local data = contact:getContactData()
            seen = {count = #data.points, max = data.POINT_MAX, normalY = data.normal.y,
                    pointY = data.points[1].y, pre = contact:getPreContactData(),
                    fresh = contact:getContactData() ~= data}
            return true
          end, 53)
          scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
          run(120))");
    EXPECT_EQ(eval("seen.count >= 1 and seen.count <= 4"), "true");
    EXPECT_EQ(eval("seen.max"), "4");
    EXPECT_EQ(eval("math.abs(math.abs(seen.normalY) - 1) < 1e-3"), "true");
    EXPECT_EQ(eval("math.abs(seen.pointY) < 2"), "true");
    EXPECT_EQ(eval("seen.pre"), "nil");
    EXPECT_EQ(eval("seen.fresh"), "true");
    EXPECT_EQ(eval("type(ge.PhysicsDebugDraw)"), "table");
    ok("scene:getEventDispatcher():removeEventListener(listener)");
}

TEST_F(PhysicsBindingsTest, ABeginHandlerAnsweringNilLetsThePairPass) {
    ok("ball:getPhysicsBody():setContactTestBitmask(1)\n"
       "floor:getPhysicsBody():setContactTestBitmask(1)\n"
       "listener = ge.EventListenerPhysicsContact:create()\n"
       "listener:registerScriptHandler(function() end, 53)\n"
       "scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "run(120)");
    EXPECT_EQ(eval("ball:getPositionY() < -20"), "true");
    ok("scene:getEventDispatcher():removeEventListener(listener)");
}

// A joint's Lua value kept after the engine deleted the joint (with a
// body, by destroy, through the world) is emptied: a call raises the
// self error instead of reading a freed joint.
TEST_F(PhysicsBindingsTest, AJointKeptAfterItIsFreedRaisesInsteadOfReadingIt) {
    ok(R"(
        local function pair()
            local a, b = ge.PhysicsBody:createCircle(5), ge.PhysicsBody:createCircle(5)
            local na, nb = ge.Node:create(), ge.Node:create()
            na:setPhysicsBody(a)
            nb:setPhysicsBody(b)
            scene:addChild(na)
            scene:addChild(nb)
            return a, b, na, nb
        end
        local a, b, na, nb = pair()
        withBody = ge.PhysicsJointPin:construct(a, b, {x = 0, y = 0})
        world:addJoint(withBody)
        viaBody = a:getJoints()[1]
        na:removeFromParent()
        na:setPhysicsBody(nil)

        local c, d = pair()
        destroyed = ge.PhysicsJointDistance:construct(c, d, {x = 3, y = 0}, {x = 0, y = 0})
        ge.PhysicsJoint:destroy(destroyed)

        local e, f = pair()
        removed = ge.PhysicsJointFixed:construct(e, f, {x = 0, y = 0})
        world:addJoint(removed)
        world:removeAllJoints()
        run(2)
    )");
    // The frame's pool lets go of the body whose node dropped it.
    ge::PoolManager::getInstance()->getCurrentPool()->clear();
    ok("run(1); collectgarbage()");
    for (const char* joint : {"withBody", "viaBody", "destroyed", "removed"}) {
        SCOPED_TRACE(joint);
        EXPECT_EQ(eval(std::string("tolua.isnull(") + joint + ")"), "true");
        const std::string error = run(std::string(joint) + ":getTag()");
        EXPECT_NE(error.find("invalid 'self'"), std::string::npos) << error;
        EXPECT_EQ(run(std::string(joint) + ":setEnable(false)").find("invalid 'self'") != std::string::npos, true);
    }
    // Given to a call, a deleted joint reads as nil, with a line that names
    // its real cause: no retain would have kept it.
    ge::test::LogCapture log;
    ok("world:addJoint(removed)");
    bool named = false;
    for (const std::string& line : log.lines()) {
        named = named || line.rfind("ge.PhysicsWorld:addJoint: the ge.PhysicsJointFixed given was deleted by its owner",
                                    0) == 0;
        EXPECT_EQ(line.find("retain"), std::string::npos) << line;
    }
    EXPECT_TRUE(named);
}

// A physics world belongs to its scene: a script that keeps it past the
// scene gets the self error from every call, not the freed world.
TEST_F(PhysicsBindingsTest, AWorldKeptPastItsSceneRaises) {
    ok("other = ge.Scene:createWithPhysics(); kept = other:getPhysicsWorld(); other = nil\n"
       "kept:setGravity({x = 0, y = -5})");
    EXPECT_EQ(eval("kept:getGravity().y"), "-5");
    ge::PoolManager::getInstance()->getCurrentPool()->clear();  // the scene ends
    ok("collectgarbage()");
    EXPECT_EQ(eval("tolua.isnull(kept)"), "true");
    for (const char* call : {"kept:getGravity()", "kept:step(1 / 60)", "kept:getAllBodies()",
                             "kept:setDebugDrawMask(1)", "kept:getScene()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(run(call).find("invalid 'self'"), std::string::npos);
    }
    // The fixture's own world is untouched.
    EXPECT_EQ(eval("world:getScene() ~= nil"), "true");
}

// The solve records live as long as their handler: kept past it, they raise.
TEST_F(PhysicsBindingsTest, ContactRecordsKeptPastTheirHandlerRaise) {
    const int before = ge::lua::uncountedObjectCount(L);
    ok(R"(ball:getPhysicsBody():setContactTestBitmask(1)
          floor:getPhysicsBody():setContactTestBitmask(1)
          listener = ge.EventListenerPhysicsContact:create()
          listener:registerScriptHandler(function(contact, solve)
              keptPre = solve
              friction = solve:getFriction()
              return true
          end, ge.Handler.EVENT_PHYSICS_CONTACT_PRESOLVE)
          listener:registerScriptHandler(function(contact, solve)
              keptPost = solve
              restitution = solve:getRestitution()
          end, ge.Handler.EVENT_PHYSICS_CONTACT_POSTSOLVE)
          scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
          run(120)
          scene:getEventDispatcher():removeEventListener(listener))");
    ASSERT_EQ(eval("keptPre ~= nil and keptPost ~= nil and friction ~= nil and restitution ~= nil"), "true");
    for (const char* call : {"keptPre:getFriction()", "keptPre:setRestitution(0.5)", "keptPre:ignore()",
                             "keptPost:getRestitution()", "keptPost:getSurfaceVelocity()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(run(call).find("invalid 'self'"), std::string::npos);
    }
    // Every record the handlers saw is forgotten again.
    EXPECT_EQ(ge::lua::uncountedObjectCount(L), before);
}

TEST_F(PhysicsBindingsTest, QueriesCallTheirFunctionPerShape) {
    ok("run(1); hits = {}\n"
       "world:rayCast(function(w, info)\n"
       "  hits[#hits + 1] = string.format('%s %.2f %.1f', tolua.type(info.shape), info.fraction, info.ended.y)\n"
       "  return true\n"
       "end, {x = 200, y = 100}, {x = 200, y = -10})\n"
       "once = 0\n"
       "world:rayCast(function() once = once + 1 end, {x = 200, y = 100}, {x = 200, y = -10})\n"
       "world:rayCast(function() once = once + 100 end, {x = 200, y = 100}, 'not a point')\n"
       "found = 0\n"
       "world:queryPoint(function(w, shape) found = found + 1; return true end, ball:getPhysicsBody():getPosition())");
    EXPECT_EQ(eval("#hits"), "2");
    EXPECT_EQ(eval("once"), "1");
    EXPECT_EQ(eval("found"), "1");
}

TEST_F(PhysicsBindingsTest, ShapesMaterialsAndPointsCrossAsTables) {
    EXPECT_EQ(eval("PHYSICS_INFINITY > 1e308"), "true");
    EXPECT_EQ(eval("ge.PhysicsWorld.DEBUGDRAW_ALL"), "7");
    ok("b = ge.PhysicsBody:createPolygon({{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}}, {density = 2})");
    EXPECT_EQ(eval("b:getFirstShape():getRestitution()"), "0");  // absent fields read as 0
    EXPECT_EQ(eval("b:getFirstShape():getDensity()"), "2");
    ok("b:setCategoryBitmask(-1)");
    EXPECT_EQ(eval("b:getCategoryBitmask()"), "-1");
    ok("poly = ge.PhysicsShapePolygon:create({{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}})");
    EXPECT_EQ(eval("poly:getDensity()"), "0");
    EXPECT_EQ(eval("#poly:getPoints()"), "3");
    // Masks are 32 bits as scripts write them: 0xFFFFFFFF is every bit, as -1
    // is; a number no 32-bit mask has leaves the mask as it was.
    struct Mask {
        const char* given;
        const char* kept;
    } masks[] = {{"0xFFFFFFFF", "-1"}, {"0x80000000", "-2147483648"}, {"6", "6"},
                 {"2 ^ 32", "6"},      {"-2 ^ 31 - 1", "6"},         {"0.5", "6"}};
    for (const char* setter : {"setCategoryBitmask", "setCollisionBitmask", "setContactTestBitmask"}) {
        const std::string getter = std::string("get") + (setter + 3);
        for (const Mask& m : masks) {
            ok(std::string("b:") + setter + "(" + m.given + ") poly:" + setter + "(" + m.given + ")");
            EXPECT_EQ(eval("b:" + getter + "()"), m.kept) << setter << " " << m.given;
            EXPECT_EQ(eval("poly:" + getter + "()"), m.kept) << "shape " << setter << " " << m.given;
        }
    }
    ok("body = ge.PhysicsBody:createPolygon({{x = 0, y = 0}, {x = 10, y = 0}, {x = 0, y = 10}})");
    EXPECT_EQ(eval("string.format('%.1f', body:getFirstShape():getDensity())"), "0.1");
    ok("chain = ge.PhysicsShapeEdgeChain:create({{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}})");
    EXPECT_EQ(eval("#chain:getPoints()"), "3");
    EXPECT_EQ(eval("#ge.PhysicsShapeBox:create({width = 4, height = 2}):getPoints()"), "4");
    ok("c = ge.PhysicsShape:recenterPoints({{x = 0, y = 0}, {x = 4, y = 0}, {x = 4, y = 4}, {x = 0, y = 4}})");
    EXPECT_EQ(eval("c[1].x .. ',' .. c[1].y"), "-2,-2");
    EXPECT_EQ(eval("ge.PhysicsShapeCircle:create(5):getBody()"), "nil");
    EXPECT_EQ(eval("#ball:getPhysicsBody():getShapes()"), "1");
}

// Material tables: the shape and body defaults, absent fields reading as 0,
// a fresh table from every getMaterial, and the optional border and offset.
TEST_F(PhysicsBindingsTest, MaterialTablesCrossBothWays) {
    auto material = [&](const std::string& shape) {
        return eval("(function(m) return string.format('%g %g %g', m.density, m.restitution, m.friction) end)(" +
                    shape + ":getMaterial())");
    };
    struct Case {
        const char* shape;
        const char* material;
    };
    const Case cases[] = {
        {"ge.PhysicsShapeCircle:create(10)", "0 0.5 0.5"},
        {"ge.PhysicsShapeCircle:create(10, {density = 2})", "2 0 0"},
        {"ge.PhysicsShapeBox:create({width = 4, height = 2}, {density = 1, restitution = 0.25, friction = 0.75})",
         "1 0.25 0.75"},
        {"ge.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 5, y = 0}, {friction = 1}, 2)", "0 0 1"},
        {"ge.PhysicsShapeEdgeBox:create({width = 4, height = 2}, {restitution = 1}, 0, {x = 1, y = 1})", "0 1 0"},
        {"ge.PhysicsBody:createCircle(5):getFirstShape()", "0.1 0.5 0.5"},
        {"ge.PhysicsBody:createBox({width = 4, height = 2}, {density = 3}):getFirstShape()", "3 0 0"},
        {"ge.PhysicsBody:createEdgeBox({width = 4, height = 2}, {density = 3}, 2):getFirstShape()", "3 0 0"},
        {"ge.PhysicsBody:createEdgeSegment({x = 0, y = 0}, {x = 5, y = 0}):getFirstShape()", "0.1 0.5 0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(material(c.shape), c.material) << c.shape;
    ok("shape = ball:getPhysicsBody():getFirstShape()\n"
       "first = shape:getMaterial(); first.density = 9\n"
       "shape:setMaterial({density = 4, restitution = 0.5})");
    EXPECT_EQ(material("shape"), "4 0.5 0");
    EXPECT_EQ(eval("shape:getMaterial() ~= shape:getMaterial()"), "true");
    EXPECT_EQ(eval("ge.PhysicsShapeCircle:create(10, {}, {x = 3, y = 4}):getOffset().x"), "3");
    EXPECT_NE(run("ge.PhysicsShapeCircle:create(10, 7)").find(
                  "invalid arguments in function 'lua_ge_physics_PhysicsShapeCircle_create'"),
              std::string::npos);
    EXPECT_NE(run("shape:setMaterial()").find("ge.PhysicsShape:setMaterial has wrong number of arguments: 0"),
              std::string::npos);
}

TEST_F(PhysicsBindingsTest, WrongCountsAndBadArgumentsRaiseTheirTexts) {
    EXPECT_NE(run("ge.PhysicsShapeBox:create()").find(
                  "ge.PhysicsShapeBox:create has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    EXPECT_NE(run("ball:getPhysicsBody():getFirstShape():getFriction(1)").find(
                  "ge.PhysicsShape:getFriction has wrong number of arguments: 1, was expecting 0"),
              std::string::npos);
    EXPECT_NE(run("ge.PhysicsBody:create({})").find("ge.PhysicsBody:create: argument 1 is a table, which fits none "
                                                     "of its forms () | (number) | (number, number)"),
              std::string::npos);
    EXPECT_NE(run("world:rayCast(function() end)").find("rayCast has wrong number of arguments: 1, was expecting 4"),
              std::string::npos);
    EXPECT_NE(run("ge.EventListenerPhysicsContact:create():registerScriptHandler(1)")
                  .find("'registerScriptHandler' has wrong number of arguments: 1, was expecting 2"),
              std::string::npos);
}

// A body taken out of its world by a contact handler stays in the stepping
// space until the step ends: its shapes cannot change until then (refused
// with a log line, not the library's abort), and can after. Each way out
// of the world is tried.
TEST_F(PhysicsBindingsTest, ShapesOfABodyLeavingTheWorldInAContactChangeOnlyAfterTheStep) {
    for (const char* leave : {"body:removeFromWorld()", "ball:setPhysicsBody(nil)", "world:removeAllBodies()"}) {
        SCOPED_TRACE(leave);
        TearDown();
        SetUp();
        ge::test::LogCapture logs;
        ok(std::string("ball:getPhysicsBody():setContactTestBitmask(1)\n"
                       "floor:getPhysicsBody():setContactTestBitmask(1)\n"
                       "body = ball:getPhysicsBody(); body:retain()\n"
                       "seen = 0\n"
                       "listener = ge.EventListenerPhysicsContact:create()\n"
                       "listener:registerScriptHandler(function(contact)\n"
                       "  seen = seen + 1\n"
                       "  if seen == 1 then\n") +
           "    " + leave + "\n" +
           "    body:removeAllShapes()\n"
           "    shapes_in_step = #body:getShapes()\n"
           "  end\n"
           "  return true\n"
           "end, ge.Handler.EVENT_PHYSICS_CONTACT_BEGIN)\n"
           "scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
           "run(120)");
        EXPECT_EQ(eval("seen >= 1"), "true");
        EXPECT_EQ(eval("shapes_in_step"), "1");
        EXPECT_TRUE(logs.contains("PhysicsBody: removeAllShapes refused while the world steps"));
        EXPECT_EQ(eval("body:getWorld() == nil"), "true");
        ok("body:removeAllShapes(); run(2)");
        EXPECT_EQ(eval("#body:getShapes()"), "0");
        ok("scene:getEventDispatcher():removeEventListener(listener); body:release()");
    }
}

// Between the handler and the world's next update the removal still waits;
// shapes taken off the body then also leave the space.
TEST_F(PhysicsBindingsTest, ShapesRemovedBeforeAWaitingRemovalIsDoneLeaveTheSpace) {
    ok("ball:getPhysicsBody():setContactTestBitmask(1)\n"
       "floor:getPhysicsBody():setContactTestBitmask(1)\n"
       "body = ball:getPhysicsBody(); body:retain()\n"
       "listener = ge.EventListenerPhysicsContact:create()\n"
       "listener:registerScriptHandler(function()\n"
       "  if not removed then removed = true; body:removeFromWorld() end\n"
       "  return true\n"
       "end, ge.Handler.EVENT_PHYSICS_CONTACT_BEGIN)\n"
       "scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)\n"
       "for i = 1, 120 do if removed then break end scene:update(1 / 60) end");
    EXPECT_EQ(eval("removed"), "true");
    ok("body:removeAllShapes(); run(3)");
    EXPECT_EQ(eval("#body:getShapes()"), "0");
    EXPECT_EQ(eval("#world:getShapes({x = 200, y = 11})"), "0");
    ok("scene:getEventDispatcher():removeEventListener(listener); body:release()");
}

// Time that is not finite is refused where a script gives it: a step, the
// world's speed, the scheduler's time scale (a negative one too). A huge
// finite time is cut to a step the library takes, and substeps are capped.
TEST_F(PhysicsBindingsTest, StepsSpeedsAndTimeScalesThatAreNotFiniteAreRefused) {
    ge::test::LogCapture logs;
    ok("sch = ge.Director:getInstance():getScheduler()\n"
       "world:setAutoStep(false); world:step(math.huge); world:step(0/0); world:step(-1)\n"
       "world:setAutoStep(true)\n"
       "world:setSpeed(math.huge); world:setSpeed(0/0)\n"
       "sch:setTimeScale(math.huge); sch:setTimeScale(0/0); sch:setTimeScale(-1)\n"
       "run(3)");
    EXPECT_EQ(eval("world:getSpeed()"), "1");
    EXPECT_EQ(eval("sch:getTimeScale()"), "1");
    EXPECT_TRUE(logs.contains("PhysicsWorld: step refused: inf is not a finite time of 0 or more"));
    EXPECT_TRUE(logs.contains("PhysicsWorld: setSpeed refused: inf is not a finite speed of 0 or more"));
    EXPECT_TRUE(logs.contains("Scheduler: setTimeScale refused: -1 is not a finite scale of 0 or more"));
    EXPECT_EQ(eval("ball:getPositionY() < 60 and ball:getPositionY() > 50"), "true");

    // Huge but finite: one frame is at most one long step, and the body
    // stays where numbers can hold it.
    ok("world:setSpeed(1e30); run(3); world:setSpeed(1)\n"
       "world:setAutoStep(false); world:step(3e38); world:setAutoStep(true)");
    EXPECT_EQ(eval("ball:getPositionY() == ball:getPositionY() and math.abs(ball:getPositionY()) < 1e30"), "true");

    ok("world:setSubsteps(2^31)");
    EXPECT_EQ(eval("world:getSubsteps()"), "100");
    ok("run(2)");
}

}  // namespace
