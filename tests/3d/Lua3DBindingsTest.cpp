// The 3D module from Lua: the skinned strip of the bundle fixtures loaded,
// animated and hung with an attach node; bones as ge.Bone3D; the value
// classes ge.AABB, ge.OBB and ge.Ray; the error texts the Part fixes.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "3d/Animate3D.h"
#include "3d/Sprite3D.h"
#include "core/Director.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "scene/Scene.h"
#include "BundleFixtures.h"
#include "LuaTestSupport.h"
#include "ResourceRoot.h"
#include "TestSupport.h"
#include "WindowStage.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

// Drives the 3D module's Lua classes from script and compares what comes back as text. The fixture
// writes a skinned bundle and a texture into a temporary folder, points the resource root at it
// and opens a small stage. Tests run chunks through ok, read expressions through eval and search
// the text run returns for error messages. Script globals carry objects from one call to the next,
// and global hands the C++ object behind one to the test. A sprite or mesh used over several calls
// is retained in script and must be released there, while boxes and rays are left to Lua's
// collector.
class Lua3DBindings : public LuaTest {
protected:
    // The body runs after the members are built, so the folder exists here and both files are in
    // place before a test loads them.
    Lua3DBindings() {
        _dir.write("strip.c3b", bundleFixture("skinned/strip.c3b"));
        _dir.write("red.png", bundleFixture("skinned/red.png"));
    }
    // A failed ASSERT returns from SetUp at once, so the Lua set-up does not run without a working
    // stage, and gtest then skips the test body.
    void SetUp() override {
        ASSERT_TRUE(stage.ok()) << stage.error();
        LuaTest::SetUp();
        // Registered last, on the state L of the base fixture, so that the chunks of every test
        // find the 3D classes.
        lua::register_3d_module(L);
    }
    // The stage resets the engine (the Lua engine with it) as it goes.
    void TearDown() override {}

    // The order of these members matters: _root reads _dir in its initializer, so the folder must
    // be declared first. Destruction runs backwards, which closes the stage before the root and
    // the folder go.
    TempDir _dir;
    ResourceRoot _root{_dir.str()};
    WindowStage stage{32, 32};
};

TEST_F(Lua3DBindings, ASkinnedSpriteIsAnimatedAndCarriesANodeOnABone) {
    // No local keeps these: they are globals because later chunks use them. The retain keeps the
    // sprite alive between chunks until the release near the end of the test.
    ok("sprite = ge.Sprite3D:create('strip.c3b'); sprite:retain()\n"
       "skeleton = sprite:getSkeleton()\n"
       "arm = skeleton:getBoneByName('arm')");
    EXPECT_EQ(eval("tolua.type(sprite)"), "ge.Sprite3D");
    EXPECT_EQ(eval("sprite:getMeshCount()"), "1");
    EXPECT_EQ(eval("tolua.type(sprite:getMesh())"), "ge.Mesh");
    EXPECT_EQ(eval("sprite:getMesh():getName()"), "strip");
    // An index out of range gives nil, not a script error.
    EXPECT_EQ(eval("sprite:getMeshByIndex(-1)"), "nil");
    EXPECT_EQ(eval("sprite:getMeshByName('strip') == sprite:getMesh()"), "true");
    EXPECT_EQ(eval("skeleton:getBoneCount()"), "2");
    // Bones in post-order reach scripts as ge.Bone3D and come back.
    EXPECT_EQ(eval("tolua.type(arm)"), "ge.Bone3D");
    // Children come before their parents: of the two bones, arm has index 0 and the root index 1.
    EXPECT_EQ(eval("skeleton:getBoneIndex(arm)"), "0");
    EXPECT_EQ(eval("skeleton:getBoneByIndex(1) == skeleton:getRootBone(0)"), "true");
    // A nil bone is accepted and answered with the "not found" index; creating an attach node from
    // nil below likewise gives nil.
    EXPECT_EQ(eval("skeleton:getBoneIndex(nil)"), "-1");
    EXPECT_EQ(eval("ge.AttachNode:create(nil)"), "nil");
    EXPECT_EQ(eval("tolua.type(ge.AttachNode:create(arm))"), "ge.AttachNode");
    // The sprite finds the bone by name and gives a node for it, though the script added none
    // before; a name without a bone gives nil.
    EXPECT_EQ(eval("tolua.type(sprite:getAttachNode('arm'))"), "ge.AttachNode");
    EXPECT_EQ(eval("sprite:getAttachNode('none')"), "nil");

    // An animate from Lua writes the bone the sprite draws with.
    ok("animate = ge.Animate3D:create(ge.Animation3D:create('strip.c3b'))\n"
       "animate:setSpeed(-2)\n"
       "sprite:runAction(animate)");
    EXPECT_EQ(eval("animate:getSpeed()"), "-2");
    EXPECT_EQ(eval("animate:getWeight()"), "1");
    // The duration is that of the clip, 1 second: a speed of -2 neither halves it nor changes its
    // sign.
    EXPECT_EQ(eval("animate:getDuration()"), "1");
    EXPECT_EQ(eval("ge.Animate3D:getTransitionTime() == ge.Animate3D:getTransitionTime()"), "true");
    // The comparison leaves room because a float 0.1 widened to Lua's double is not exactly the
    // double 0.1.
    EXPECT_EQ(eval("math.abs(ge.Animate3D:getTransitionTime() - 0.1) < 1e-6"), "true");
    EXPECT_EQ(eval("sprite:getNumberOfRunningActions()"), "1");
    // The C++ pointer is needed because runningAnimates is keyed by the sprite.
    Sprite3D* sprite = global<Sprite3D>("sprite");
    ASSERT_NE(sprite, nullptr);
    // Running the action is enough to enter the sprite in the map: no frame has passed and the
    // sprite is in no scene.
    EXPECT_NE(Animate3D::runningAnimates.count(sprite), 0u);
    ok("sprite:stopAllActions()");

    // Ranges: three arguments take 30 frames a second, a range in seconds is cut at the end.
    EXPECT_EQ(eval("ge.Animate3D:createWithFrames(ge.Animation3D:create('strip.c3b'), 0, 15):getDuration()"), "0.5");
    // The fourth argument replaces the rate of 30: frames 0 to 10 at 10 a second last 10 / 10 = 1
    // second.
    EXPECT_EQ(eval("ge.Animate3D:createWithFrames(ge.Animation3D:create('strip.c3b'), 0, 10, 10):getDuration()"), "1");
    // The clip is 1 second long, so starting at 0.75 leaves 1 - 0.75 = 0.25, although the last
    // argument asks for more.
    EXPECT_EQ(eval("ge.Animate3D:create(ge.Animation3D:create('strip.c3b'), 0.75, 2):getDuration()"), "0.25");

    // The box is the sprite's, as a copy Lua owns.
    EXPECT_EQ(eval("tolua.type(sprite:getAABB())"), "ge.AABB");
    EXPECT_EQ(eval("sprite:getAABB():isEmpty()"), "false");
    // Emptying the copy must leave the sprite's own box as it was, which the next line checks by
    // fetching it again.
    ok("box = sprite:getAABB(); box:reset()");
    EXPECT_EQ(eval("sprite:getAABB():isEmpty()"), "false");
    // The two factors go in as separate numbers but come back as one table with src and dst.
    ok("sprite:setBlendFunc(1, 0)");
    EXPECT_EQ(eval("sprite:getBlendFunc().src .. ',' .. sprite:getBlendFunc().dst"), "1,0");
    // Gives back the retain made at the start. The box stays in its global, still empty from the
    // reset above, and is read once more below.
    ok("sprite:release(); sprite = nil; collectgarbage()");
    EXPECT_EQ(eval("box:isEmpty()"), "true");  // the copy outlives the sprite
}

// A script may keep a mesh past its sprite: showing or hiding it then
// reaches no freed sprite, however the sprite went.
TEST_F(Lua3DBindings, AMeshKeptPastItsSpriteReachesNoFreedSprite) {
    // The first three ways drop a sprite owned by the node tree; in the last one the sprite never
    // enters the tree and goes with the script's own reference.
    enum class Way { RemoveFromParent, RemoveAllChildren, ReplaceScene, LastScriptReference };
    const std::pair<Way, const char*> ways[] = {{Way::RemoveFromParent, "removeFromParent"},
                                                {Way::RemoveAllChildren, "removeAllChildren"},
                                                {Way::ReplaceScene, "replaceScene"},
                                                {Way::LastScriptReference, "last script reference"}};
    // A scene must be running first, so that the loop has one to replace.
    stage.runScene();
    for (const auto& [way, name] : ways) {
        // Adds the name of the way to each failure message, since all four share the same checks.
        SCOPED_TRACE(name);
        Scene* scene = Scene::create();
        stage.director->replaceScene(scene);
        // The replacement takes effect while frames run, not in the call itself; the assertion
        // below makes sure the new scene is in place.
        stage.frame();
        stage.frame();
        ASSERT_EQ(stage.director->getRunningScene(), scene);
        // This reference is the test's own, beside the one the scene holds, so the node can
        // outlive its scene.
        RefPtr<Node> holder(Node::create());
        scene->addChild(holder.get());
        ok("sprite = ge.Sprite3D:create('strip.c3b'); sprite:retain()\n"
           "mesh = sprite:getMesh(); mesh:retain()");
        auto* sprite = global<Sprite3D>("sprite");
        ASSERT_NE(sprite, nullptr);
        // Watches the sprite without keeping it alive; get() turns null once the sprite is freed.
        WeakRef<Sprite3D> watched(sprite);
        if (way != Way::LastScriptReference) {
            holder->addChild(sprite);
            ok("sprite:release()");  // the tree holds it alone
        }
        stage.frame();
        switch (way) {
            // From this switch on the raw sprite pointer may dangle, so the code below asks
            // watched instead.
            case Way::RemoveFromParent: sprite->removeFromParent(); break;
            case Way::RemoveAllChildren: holder->removeAllChildren(); break;
            case Way::ReplaceScene:
                // Without this the test's own reference would keep the node, and the sprite under
                // it, alive after the scene is gone, and the check on watched would fail.
                holder = nullptr;
                stage.director->replaceScene(Scene::create());
                break;
            case Way::LastScriptReference: ok("sprite:release()"); break;
        }
        stage.frame();
        stage.frame();  // the old scene and the sprite are gone
        // The mesh calls below prove something only if the sprite is really gone, so the test
        // stops here if it is not.
        ASSERT_EQ(watched.get(), nullptr);
        // Both directions are tried because hiding and showing could each reach back to the
        // sprite.
        ok("sprite = nil; mesh:setVisible(false); mesh:setVisible(true)");
        EXPECT_EQ(eval("mesh:isVisible()"), "true");
        // Balances the retain of this round, so the next way starts with a fresh mesh.
        ok("mesh:release(); mesh = nil");
    }
}

TEST_F(Lua3DBindings, ValueClassesBelongToLua) {
    ok("box = ge.AABB:new()");
    EXPECT_EQ(eval("box:isEmpty()"), "true");
    // The coordinates are joined without a separator: "000" is the centre (0, 0, 0), and "111"
    // below is (0 + 2) / 2 on each axis.
    EXPECT_EQ(eval("box:getCenter().x .. box:getCenter().y .. box:getCenter().z"), "000");
    ok("box:set({x = 0, y = 0, z = 0}, {x = 2, y = 2, z = 2})");
    EXPECT_EQ(eval("box:getCenter().x .. box:getCenter().y .. box:getCenter().z"), "111");
    // The point is the box's maximum corner: the bounds themselves count as inside.
    EXPECT_EQ(eval("box:containPoint({x = 2, y = 2, z = 2})"), "true");
    EXPECT_EQ(eval("box:isEmpty()"), "false");
    // Fields: reading copies, assigning a table writes, anything else does nothing.
    ok("box._min.x = 9");
    EXPECT_EQ(eval("box._min.x"), "0");
    ok("box._min = {x = 5}");
    EXPECT_EQ(eval("box._min.x .. ',' .. box._min.y"), "5,0");
    ok("box._min = 3");
    EXPECT_EQ(eval("box._min.x"), "5");
    // Point arrays are tables of points.
    ok("wide = ge.AABB:new({x = 0, y = 0, z = 0}, {x = 1, y = 1, z = 1})\n"
       "wide:updateMinMax({{x = -1, y = 0, z = 0}, {x = 0, y = 4, z = 0}, {x = 0, y = 0, z = 9}}, 2)\n"
       "corners = {}; wide:getCorners(corners)");
    // The count 2 leaves the third point out. The minimum x falls from 0 to -1 and the maximum y
    // rises from 1 to 4, but the maximum z stays 1, not 9.
    EXPECT_EQ(eval("wide._min.x .. ',' .. wide._max.y .. ',' .. wide._max.z"), "-1,4,1");
    // The corners are written into the table the script passed in.
    EXPECT_EQ(eval("#corners"), "8");

    ok("obb = ge.OBB:new(ge.AABB:new({x = 0, y = 0, z = 0}, {x = 2, y = 4, z = 6}))");
    EXPECT_EQ(eval("obb._center.x .. ',' .. obb._center.y .. ',' .. obb._center.z"), "1,2,3");
    // Here the corners are read from the returned table; the numbers passed in need not be points.
    EXPECT_EQ(eval("#obb:getCorners({1, 2, 3, 4, 5, 6, 7, 8})"), "8");
    ok("ten = obb:getCorners({1, 2, 3, 4, 5, 6, 7, 8, {x = 7, y = 7, z = 7}, {x = 8}})");
    // Entries after the eighth survive as points: the ninth keeps x = 7, and the tenth, given only
    // x = 8, gets y = 0.
    EXPECT_EQ(eval("#ten .. ',' .. ten[9].x .. ',' .. ten[10].x .. ',' .. ten[10].y"), "10,7,8,0");
    EXPECT_EQ(eval("#obb:getCorners({1})"), "8");
    // One entry is enough for eight corners, but an empty table is refused with an error.
    EXPECT_NE(run("obb:getCorners({})").find("Table's len equal 0"), std::string::npos);
    EXPECT_EQ(eval("obb:containPoint({x = 1, y = 2, z = 3})"), "true");
    EXPECT_EQ(eval("obb:intersects(ge.OBB:new(box))"), "true");
    // Counting results with select tells no value at all from a returned nil, which would count as
    // 1.
    EXPECT_EQ(eval("select('#', obb:intersects(nil))"), "0");
    ok("fitted = ge.OBB:new({{x = 0, y = 0, z = 0}, {x = 2, y = 0, z = 0}}, 2)");
    // The centre lies midway between the two points: (0 + 2) / 2 = 1.
    EXPECT_EQ(eval("fitted._center.x"), "1");

    ok("ray = ge.Ray:new()");
    // A new ray starts at the origin and points along z, so it has a usable direction before set
    // is called.
    EXPECT_EQ(eval("ray._direction.z .. ',' .. ray._origin.x"), "1,0");
    ok("ray:set({x = 1, y = 2, z = -10}, {x = 0, y = 0, z = 1})");
    // The box spans 0 to 2 in x and 0 to 4 in y, so a ray along z at (1, 2) goes through its
    // middle; at x = 9 below it passes beside it.
    EXPECT_EQ(eval("ray:intersects(obb)"), "true");
    ok("ray:set({x = 9, y = 2, z = -10}, {x = 0, y = 0, z = 1})");
    EXPECT_EQ(eval("ray:intersects(obb)"), "false");
    // Collected with their userdata (ASan sees the frees).
    ok("box, wide, obb, ten, fitted, ray = nil; collectgarbage(); collectgarbage()");
}

// Expected texts include their trailing spaces and line feeds, which differ between calls, so
// tidying a message breaks its case.
TEST_F(Lua3DBindings, ErrorTextsOfTheModule) {
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"ge.Sprite3D:create()", "ge.Sprite3D:create has wrong number of arguments: 0, was expecting 1"},
        {"ge.Animate3D:create()", "ge.Animate3D:create has wrong number of arguments: 0, was expecting 1"},
        {"ge.Animate3D:createWithFrames(nil, 1)",
         "ge.Animate3D:createWithFrames has wrong number of arguments: 2, was expecting 3\n "},
        {"ge.Animation3D:create()", "ge.Animation3D:create has wrong number of arguments: 0, was expecting 1\n "},
        {"ge.BillBoard:create(1, 2, 3, 4)", "ge.BillBoard:create has wrong number of arguments: 4, was expecting 2"},
        {"ge.AttachNode:create()", "ge.AttachNode:create has wrong number of arguments: 0, was expecting 1\n "},
        {"ge.AABB:new(1)", "ge.AABB:AABB has wrong number of arguments: 1, was expecting 0 \n"},
        {"ge.OBB:new(1, 2, 3)", "ge.OBB:OBB has wrong number of arguments: 3, was expecting 2 \n"},
        {"ge.Ray:new({x = 1}, 5)", "ge.Ray:Ray has wrong number of arguments: 2, was expecting 0 \n"},
        {"ge.OBB:new():set()", "ge.OBB:set has wrong number of arguments: 0, was expecting 5 \n"},
        {"ge.Sprite3D:create('strip.c3b'):setBlendFunc(1)",
         "ge.Sprite3D:setBlendFunc has wrong number of arguments: 1, was expecting 2 \n"},
        {"ge.Sprite3D:create('strip.c3b'):getAABB(1)",
         "ge.Sprite3D:getAABB has wrong number of arguments: 1, was expecting 0 \n"},
        // The mesh's blend function has no converter.
        {"ge.Sprite3D:create('strip.c3b'):getMesh():setBlendFunc({src = 1, dst = 0})",
         "invalid arguments in function 'lua_ge_3d_Mesh_setBlendFunc'"},
        {"ge.Sprite3D:create('strip.c3b'):setTexture(1, 2)",
         "ge.Sprite3D:setTexture has wrong number of arguments: 2, was expecting 1 \n"},
        {"ge.AABB.reset(5)", "invalid 'self' in function 'lua_ge_3d_AABB_reset'"},
        {"ge.Ray.intersects(ge.AABB:new(), ge.OBB:new())", "invalid 'self' in function 'lua_ge_3d_Ray_intersects'"},
    };
    // The message is searched for within the text, so whatever Lua puts around it does not matter.
    // The second run happens only on a failure, to show the text received.
    for (const auto& c : cases) {
        EXPECT_NE(run(c.code).find(c.message), std::string::npos) << c.code << " gave " << run(c.code);
    }
    // A single argument is a file name (a number reads as its text); none gives mode 0.
    EXPECT_EQ(eval("ge.BillBoard:create(1)"), "nil");
    EXPECT_EQ(eval("ge.BillBoard:create():getMode()"), "0");
    // A number as second argument is the mode, whereas a table in the same place, as in the next
    // line, is a rectangle and leaves the mode at 0.
    EXPECT_EQ(eval("ge.BillBoard:create('red.png', 1):getMode()"), "1");
    EXPECT_EQ(eval("ge.BillBoard:create('red.png', {x = 0, y = 0, width = 1, height = 1}):getMode()"), "0");
    EXPECT_EQ(eval("ge.BillBoard:createWithTexture(ge.Sprite:create('red.png'):getTexture()):getMode()"), "0");
    // A missing file gives nil, unlike a wrong number of arguments, which raises an error.
    EXPECT_EQ(eval("ge.Sprite3D:create('missing.c3b')"), "nil");
}

}  // namespace
}  // namespace ge::test
