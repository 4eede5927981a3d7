// Objects a holder names without keeping alive, freed from a script while
// the holder still names them, and the holder then driven by touches: the
// menu's selected item and the page view's boundary pages. The holder must
// go on without reading the freed object (run under ASan to see a read).
#include <string>

#include "UiLuaFixture.h"
#include "scripting/lua-bindings/manual/LuaModules.h"

namespace ge::test {
namespace {

class WeakHolders : public UiLuaTest {
protected:
    void SetUp() override {
        UiLuaTest::SetUp();
        lua::register_lua_modules(L, nullptr);
    }
};

// A menu at the origin with one 16 x 16 item centred at (16, 32) whose tap
// handler is heard; the touch that selects it is still down when the script
// removes the item and lets it go.
TEST_F(WeakHolders, AMenuWhoseSelectedItemWasFreedMidTouchActivatesNothing) {
    ok("scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)");
    for (const char* removal : {"item:removeFromParent()", "menu:removeChild(item, true)",
                                "menu:removeChildByTag(5)", "menu:removeAllChildren()"}) {
        SCOPED_TRACE(removal);
        ok(R"(
            if menu then menu:removeFromParent() end
            item = ge.MenuItemSprite:create(ge.Sprite:create('red2.png'), ge.Sprite:create('green2.png'))
            item:setScale(8)
            item:setPosition({x = 16, y = 32})
            item:setTag(5)
            item:registerScriptTapHandler(function() hear('tap') end)
            menu = ge.Menu:create(item)
            menu:setPosition({x = 0, y = 0})
            scene:addChild(menu)
        )");
        frame();
        clearHeard();
        touch("began", 16, 32);
        ok(std::string(removal) + "; item = nil; collectgarbage(); collectgarbage()");
        touch("moved", 17, 32);
        touch("ended", 17, 32);
        frame();
        EXPECT_EQ(heard(), "");
        EXPECT_EQ(eval("#menu:getChildren()"), "0");

        // The menu still works with an item added afterwards.
        ok(R"(
            local again = ge.MenuItemSprite:create(ge.Sprite:create('red2.png'), nil)
            again:setScale(8)
            again:setPosition({x = 16, y = 32})
            again:registerScriptTapHandler(function() hear('again') end)
            menu:addChild(again)
        )");
        tap(16, 32);
        EXPECT_EQ(heard(), "again");
    }
}

// A page view of two pages laid out by a frame; the script removes the first
// page (the left boundary) and lets it go, then a drag to the right comes
// before the next frame lays the pages out again.
TEST_F(WeakHolders, APageViewDraggedAfterItsBoundaryPageWasFreed) {
    ok("scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)");
    for (const char* removal : {"pv:removePageAtIndex(0)", "pv:removePage(first)"}) {
        SCOPED_TRACE(removal);
        ok(R"(
            if pv then pv:removeFromParent() end
            pv = geui.PageView:create()
            pv:setContentSize({width = 64, height = 64})
            first, second = geui.Layout:create(), geui.Layout:create()
            pv:addPage(first)
            pv:addPage(second)
            pv:addEventListener(function(sender, kind) hear('turn', sender:getCurPageIndex()) end)
            scene:addChild(pv)
        )");
        frame();
        frame();
        ok(std::string(removal) + "; first = nil; collectgarbage(); collectgarbage()");
        touch("began", 20, 32);
        touch("moved", 40, 32);
        touch("moved", 50, 32);
        touch("ended", 50, 32);
        frame();
        frame();
        EXPECT_EQ(eval("#pv:getPages()"), "1");
        EXPECT_EQ(eval("rawequal(pv:getPage(0), second)"), "true");

        // Laid out again, the remaining page is both boundaries and drags.
        touch("began", 40, 32);
        touch("moved", 20, 32);
        touch("ended", 20, 32);
        frame();
        EXPECT_EQ(eval("#pv:getPages()"), "1");
    }
}

}  // namespace
}  // namespace ge::test
