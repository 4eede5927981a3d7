// A node's own parts (a widget's renderers, labels and inner containers, a
// scroll view's container, an edit box's labels, a scene's default camera)
// stay where their owner put them whatever removal a script asks for: the
// explicit ones raise and change nothing, the removeAll forms remove the rest
// and leave the parts. The owner then still works: every one of its
// functions is called and frames are drawn with it in the running scene.
#include <string>
#include <vector>

#include "LuaFrameSupport.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

class NodeParts : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES); }

    void SetUp() override {
        LuaFrameTest::SetUp();
        lua::register_lua_modules(L, [](lua_State*) {});
        ok(R"(
            scene = ge.Scene:create()
            ge.Director:getInstance():runWithScene(scene)
            -- Every C function of the class, called on the object with no
            -- arguments and with one number: what a careless script does.
            function callEverything(class, object)
                for name, f in pairs(class) do
                    if type(f) == "function" and name ~= "create" and name ~= "new" and
                       name ~= "removeFromParent" then
                        pcall(f, object)
                        pcall(f, object, 1)
                    end
                end
            end
        )");
    }
};

struct Owner {
    const char* className;  // the Lua class
    const char* make;       // an expression making one
    const char* part;       // an expression for one of its parts, of `o`
};

// A removal of the part `p` whose parent is `q`, in an owner `o`: `setup`
// first, then `code`. An explicit removal that reaches the part (`reaches`,
// when given, says whether it does: a tag names a protected child only to
// the protected forms) raises.
struct Removal {
    const char* setup;
    const char* reaches;
    const char* code;
    bool raises;
};

const Owner kOwners[] = {
    {"geui.Button", "geui.Button:create('sprite/red2.png')", "o:getTitleRenderer()"},
    {"geui.Button", "geui.Button:create('sprite/red2.png')", "o:getVirtualRenderer()"},
    {"geui.CheckBox",
     "geui.CheckBox:create('sprite/red2.png', 'sprite/red2.png', 'sprite/red2.png', 'sprite/red2.png', "
     "'sprite/red2.png')",
     "o:getVirtualRenderer()"},
    {"geui.Text", "geui.Text:create('text', 'Arial', 12)", "o:getVirtualRenderer()"},
    {"geui.TextBMFont", "geui.TextBMFont:create()", "o:getVirtualRenderer()"},
    {"geui.TextAtlas", "geui.TextAtlas:create()", "o:getVirtualRenderer()"},
    {"geui.Slider", "geui.Slider:create()", "o:getVirtualRenderer()"},
    {"geui.LoadingBar", "geui.LoadingBar:create()", "o:getVirtualRenderer()"},
    {"geui.ImageView", "geui.ImageView:create('sprite/red2.png')", "o:getVirtualRenderer()"},
    {"geui.ScrollView", "geui.ScrollView:create()", "o:getInnerContainer()"},
    {"geui.ListView", "geui.ListView:create()", "o:getInnerContainer()"},
    {"geui.TextField", "geui.TextField:create()", "o:getVirtualRenderer()"},
    {"geui.TextField", "geui.TextField:create()", "o:getVirtualRenderer():getParent()"},
    {"geui.RichText", "geui.RichText:create()", "o:getProtectedChildByTag(-1)"},
    {"geui.Layout", "(function() local l = geui.Layout:create() l:setBackGroundColorType(1) return l end)()",
     "o:getProtectedChildByTag(-1)"},
    {"geexp.VideoPlayer", "geexp.VideoPlayer:create()", "o:getProtectedChildByTag(-1)"},
    {"geui.EditBox", "geui.EditBox:create({width = 40, height = 10}, 'sprite/red2.png')", "o:getChildren()[1]"},
    {"ge.ScrollView", "ge.ScrollView:create()", "o:getContainer()"},
};

const Removal kRemovals[] = {
    {"", nullptr, "p:removeFromParent()", true},
    {"", nullptr, "p:removeFromParent(false)", true},
    {"", nullptr, "q:removeChild(p)", true},
    {"", nullptr, "q:removeChild(p, false)", true},
    {"p:setTag(77)", "q:getChildByTag(77) == p", "q:removeChildByTag(77)", true},
    {"p:setName('part')", "q:getChildByName('part') == p", "q:removeChildByName('part')", true},
    {"", nullptr, "q:removeProtectedChild(p)", true},
    {"p:setTag(77)", "q:getProtectedChildByTag(77) == p", "q:removeProtectedChildByTag(77)", true},
    {"", nullptr, "q:removeAllChildren()", false},
    {"", nullptr, "q:removeAllChildren(false)", false},
    {"", nullptr, "q:removeAllProtectedChildren()", false},
    {"", nullptr, "q:removeAllProtectedChildrenWithCleanup(false)", false},
    {"", nullptr, "o:removeAllChildren()", false},
    {"", nullptr, "o:removeAllProtectedChildren()", false},
};

TEST_F(NodeParts, EveryRemovalLeavesTheOwnersPartsAndTheOwnerWorking) {
    for (const Owner& owner : kOwners) {
        for (const Removal& removal : kRemovals) {
            const std::string where = std::string(owner.make) + " / " + owner.part + " / " + removal.code;
            ok(std::string("o = ") + owner.make + " scene:addChild(o) p = " + owner.part + " q = p:getParent()");
            ASSERT_EQ(eval("q ~= nil"), "true") << where;
            // A form the parent has not (removeProtectedChild of a plain node) is left out.
            const bool protectedForm = std::string(removal.code).find("Protected") != std::string::npos;
            const char* holder = std::string(removal.code).rfind("o:", 0) == 0 ? "o" : "q";
            if (protectedForm && eval(std::string(holder) + ".removeAllProtectedChildren == nil") == "true") {
                ok("o:removeFromParent()");
                continue;
            }
            ok(removal.setup);
            const bool reaches = !removal.reaches || eval(removal.reaches) == "true";
            const std::string error = run(removal.code);
            if (removal.raises && reaches) {
                EXPECT_NE(error.find("is a part of its"), std::string::npos) << where << ": " << error;
            } else {
                EXPECT_EQ(error, "") << where;
            }
            EXPECT_EQ(eval("p:getParent() == q"), "true") << where;
            frame();
            ok(std::string("callEverything(") + owner.className + ", o)");
            frame();
            frame();
            ok("o:removeFromParent() o, p, q = nil, nil, nil collectgarbage()");
        }
    }
    frame();
}

// What is not a part goes as it always did: a script's own children leave
// with removeAllChildren and the explicit forms, from the owner and from
// the parts that hold children for it.
TEST_F(NodeParts, ChildrenAScriptAddedAreRemovedAsBefore) {
    ok(R"(
        sv = geui.ScrollView:create()
        scene:addChild(sv)
        a, b = ge.Node:create(), ge.Node:create()
        sv:addChild(a) sv:addChild(b)
        inner = sv:getInnerContainer()
    )");
    EXPECT_EQ(eval("inner:getChildrenCount()"), "2");
    ok("a:removeFromParent()");
    EXPECT_EQ(eval("inner:getChildrenCount()"), "1");
    ok("sv:removeAllChildren()");
    EXPECT_EQ(eval("inner:getChildrenCount()"), "0");
    EXPECT_EQ(eval("inner:getParent() == sv"), "true");

    // The scene keeps its default camera; its other children go, and the
    // projection is set afresh with the camera still there.
    ok("scene:addChild(ge.Node:create()) scene:removeAllChildren()");
    EXPECT_EQ(eval("scene:getChildrenCount()"), "1");
    ok("ge.Director:getInstance():setProjection(0) ge.Director:getInstance():setProjection(1)");
    frame();
}

}  // namespace
}  // namespace ge::test
