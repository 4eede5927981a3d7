// Scroll, list and page views, sliders, text fields, bitmap-font texts and
// the widget-tree helper from Lua.
#include "UiLuaFixture.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Slider.h"
#include "ui/TextField.h"

namespace ge::test {
namespace {

using UiContainerBindings = UiLuaTest;

// Widget classes that no Lua class is registered for.
class PlainItem : public ui::Widget {};
// PlainPage derives from Layout because the page view's addPage takes a Layout, while a list view
// accepts a bare Widget such as PlainItem. Neither class adds behaviour: what sets them apart from
// their bases is the C++ type, and that is what the conversion to Lua looks at.
class PlainPage : public ui::Layout {};

// Compares complete messages, whitespace included, so the last argument of countText matters. In
// these rows methods called on an object end in a space and a newline, functions called on a class
// end in a newline and a space, and the create functions with several forms end in nothing. The
// object or class before the colon is not counted: `sv:scrollToTop(0.5)` reports 1 argument, not
// 2.
TEST_F(UiContainerBindings, CountsAndConversionsRaiseTheFixedTexts) {
    ok("sv = geui.ScrollView:create(); lv = geui.ListView:create(); w = geui.Widget:create()");
    ok("s = geui.Slider:create(); tf = geui.TextField:create(); pv = geui.PageView:create()");
    // One failing call and the exact text it must raise.
    struct Row {
        const char* code;
        // Owns its text because countText assembles the message at run time, whereas the code can
        // point at a literal.
        std::string error;
    };
    // The rows run in order on the globals made above, so a call that raises must leave its object
    // usable for the next row. Conversion errors give the position of the first argument that does
    // not fit, again without the object. Functions with several forms list them all, as
    // setPlaceHolderColor does. An expected count can be the smallest of several:
    // `s:loadBarTexture()` reports 1, although the row after it is checked against two parameters.
    const Row rows[] = {
        {"sv:scrollToTop(0.5)", countText("geui.ScrollView:scrollToTop", 1, 2, " \n")},
        {"sv:scrollToTop(0.5, 'yes')",
         "invalid arguments in function 'lua_ge_ui_ScrollView_scrollToTop': argument 2 is a string;"
         " it takes (number, bool)"},
        {"sv:scrollToPercentBothDirection(50, 1, true)",
         "invalid arguments in function 'lua_ge_ui_ScrollView_scrollToPercentBothDirection': "
         "argument 1 is a number;"
         " it takes (Vec2, number, bool)"},
        {"geui.ScrollView:create(1)", countText("geui.ScrollView:create", 1, 0, "\n ")},
        {"geui.ListView:createInstance(1)", countText("geui.ListView:createInstance", 1, 0, "\n ")},
        {"geui.ListView:new(1)", countText("geui.ListView:ListView", 1, 0, " \n")},
        {"lv:insertCustomItem(w, 'x')",
         "invalid arguments in function 'lua_ge_ui_ListView_insertCustomItem': argument 2 is a string;"
         " it takes (Widget, long)"},
        {"lv:insertCustomItem(w)", countText("geui.ListView:insertCustomItem", 1, 2, " \n")},
        {"lv:getItem({})",
         "invalid arguments in function 'lua_ge_ui_ListView_getItem': argument 1 is a table;"
         " it takes (long)"},
        {"s:loadBarTexture()", countText("geui.Slider:loadBarTexture", 0, 1, " \n")},
        {"s:loadBarTexture('a', {})",
         "invalid arguments in function 'lua_ge_ui_Slider_loadBarTexture': argument 2 is a table;"
         " it takes (string, int)"},
        {"s:loadSlidBallTextures('a', 'b')", countText("geui.Slider:loadSlidBallTextures", 2, 3, " \n")},
        {"s:setPercent('x')",
         "invalid arguments in function 'lua_ge_ui_Slider_setPercent': argument 1 is a string;"
         " it takes (number)"},
        {"geui.Slider:create(1)", countText("geui.Slider:create", 1, 0, "\n ")},
        {"tf:setPlaceHolderColor(5)",
         "geui.TextField:setPlaceHolderColor: argument 1 is a number,"
         " which fits none of its forms (Color4B) | (Color3B)"},
        {"geui.TextField:create('p')", countText("geui.TextField:create", 1, 0, "")},
        {"geui.TextField:create('p', 'Arial', {})",
         "geui.TextField:create: argument 3 is a table,"
         " which fits none of its forms () | (string, string, int)"},
        {"geui.TextBMFont:create('a')", countText("geui.TextBMFont:create", 1, 0, "")},
        {"pv:addWidgetToPage(w, 0)", countText("geui.PageView:addWidgetToPage", 2, 3, " \n")},
        {"pv:insertPage(geui.Layout:create(), 'x')",
         "invalid arguments in function 'lua_ge_ui_PageView_insertPage': argument 2 is a string;"
         " it takes (Layout, int)"},
        {"pv:addPage(w)",
         "invalid arguments in function 'lua_ge_ui_PageView_addPage': argument 1 is a geui.Widget;"
         " it takes (Layout)"},
        {"geui.PageView:create(1)", countText("geui.PageView:create", 1, 0, "\n ")},
        {"geui.Helper:seekWidgetByName(w)", countText("geui.Helper:seekWidgetByName", 1, 2, "\n ")},
        {"geui.Helper:seekWidgetByTag(w, 'x')",
         "invalid arguments in function 'lua_ge_ui_Helper_seekWidgetByTag': argument 2 is a string;"
         " it takes (Widget, int)"},
        {"geui.Helper:getSubStringOfUTF8String('a', 0)", countText("geui.Helper:getSubStringOfUTF8String", 2, 3, "\n ")},
        {"geui.Helper:doLayout(1)",
         "invalid arguments in function 'lua_ge_ui_Helper_doLayout': argument 1 is a number;"
         " it takes (Node)"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // code tells which row failed.
    for (const Row& row : rows) EXPECT_EQ(run(row.code), row.error) << row.code;
}

// Native item indices start at 0, while the table from getItems starts at 1. In the row that
// inserts `b` at 0 before `a`, `items[1]` is therefore the Text and `getIndex(a)` is 1, which
// gives "2geui.Text1". An index without an item gives nil, and looking up nil gives -1.
TEST_F(UiContainerBindings, ScrollAndListViews) {
    // Each row is a Lua chunk and the text of the value it returns. The rows build their own
    // locals, so they can be moved or removed freely. For the centred jump, the container is 100 -
    // 50 = 50 points larger than the view on each axis, and 50 percent of that moves it to -25.
    expectValues({
        {"local sv = geui.ScrollView:create(); return tolua.type(sv:getInnerContainer())", "geui.Layout"},
        {"local sv = geui.ScrollView:create(); return rawequal(sv:getInnerContainer(), sv:getInnerContainer())", "true"},
        {"return tolua.type(geui.ListView:createInstance())", "geui.ListView"},
        // Both directions: the middle of a 100 x 100 container in a 50 x 50 view.
        {"local sv = geui.ScrollView:create(); sv:setContentSize({width = 50, height = 50}); sv:setDirection(3); "
         "sv:setInnerContainerSize({width = 100, height = 100}); sv:jumpToPercentBothDirection({x = 50, y = 50}); "
         "local p = sv:getInnerContainer():getPosition(); return p .. ' ' .. select(2, sv:getInnerContainer():getPosition())",
         "-25 -25"},
        // Corners need both directions; otherwise the engine logs and the call returns.
        {"local sv = geui.ScrollView:create(); sv:setDirection(1); sv:jumpToTopLeft(); sv:scrollToBottomRight(1, true); "
         "return sv:getDirection()",
         "1"},
        {"return #geui.ListView:create():getItems()", "0"},
        {"local lv = geui.ListView:create(); return lv:getIndex(nil)", "-1"},
        {"local lv = geui.ListView:create(); lv:pushBackCustomItem(geui.Button:create()); "
         "return tostring(lv:getItem(-1)) .. tostring(lv:getItem(1)) .. tolua.type(lv:getItem(0))",
         "nilnilgeui.Button"},
        {"local lv = geui.ListView:create(); local a, b = geui.Widget:create(), geui.Text:create(); "
         "lv:pushBackCustomItem(a); lv:insertCustomItem(b, 0); local items = lv:getItems(); "
         "return #items .. tolua.type(items[1]) .. lv:getIndex(a)",
         "2geui.Text1"},
        // Out of range and nil: nothing happens.
        {"local lv = geui.ListView:create(); lv:insertCustomItem(geui.Widget:create(), 5); "
         "lv:insertCustomItem(geui.Widget:create(), -1); lv:insertCustomItem(nil, 0); lv:pushBackCustomItem(nil); "
         "lv:insertDefaultItem(3); lv:removeItem(7); return #lv:getItems()",
         "0"},
        // No model: the default items do nothing; nil keeps the old model.
        {"local lv = geui.ListView:create(); lv:pushBackDefaultItem(); lv:setItemModel(nil); lv:pushBackDefaultItem(); "
         "return #lv:getItems()",
         "0"},
        {"local lv = geui.ListView:create(); lv:setItemModel(geui.Button:create()); lv:setItemModel(nil); "
         "lv:pushBackDefaultItem(); lv:insertDefaultItem(0); local items = lv:getItems(); return #items .. tolua.type(items[2])",
         "2geui.Button"},
        {"local lv = geui.ListView:create(); lv:setItemsMargin(2.5); lv:setGravity(2); return lv:getItemsMargin()", "2.5"},
    });
}

// The native containers keep every child, but the Lua table leaves out a child it has no class for
// and moves the later ones up. A nil hole would be worse than a missing entry, since Lua's `#`
// gives no dependable length for a table with holes.
TEST_F(UiContainerBindings, ObjectListsSkipItemsWithoutALuaClassWithoutAGap) {
    ok("lv = geui.ListView:create(); lv:pushBackCustomItem(geui.Widget:create())");
    auto* list = global<ui::ListView>("lv");
    // Pushed from C++ because Lua has no constructor for this type. It goes between two registered
    // widgets so that a hole would fall inside the table, not at its end, where it would go
    // unnoticed.
    list->pushBackCustomItem(createWith<PlainItem>(&PlainItem::init));
    ok("lv:pushBackCustomItem(geui.Text:create())");
    // The Text is the third native item, index 2, yet also entry 2 of the table. With an item
    // skipped, a table position minus one is no longer the native index.
    EXPECT_EQ(eval("#lv:getItems() .. ' ' .. tolua.type(lv:getItems()[2])"), "2 geui.Text");

    ok("pv = geui.PageView:create(); pv:addPage(geui.Layout:create())");
    global<ui::PageView>("pv")->addPage(createWith<PlainPage>(&PlainPage::init));
    // Falls back to a plain Layout when geui.HBox is not registered, so the third page has a Lua
    // class either way.
    ok("pv:addPage(geui.HBox and geui.HBox:create() or geui.Layout:create())");
    // The native count shows that the unregistered page was really added. The 2 on the Lua side
    // therefore comes from the conversion, not from a refused page.
    EXPECT_EQ(global<ui::PageView>("pv")->getPages().size(), 3u);
    EXPECT_EQ(eval("#pv:getPages()"), "2");
}

// Several rows fix how values are narrowed: 42.7 percent is cut to 42, not rounded, and with a
// maximum length of 3 'abcdef' is stored as 'abc'. Adding a widget to page 1 of an empty page view
// with the last argument true creates one page, not two.
TEST_F(UiContainerBindings, SlidersTextFieldsPagesAndTheHelper) {
    // Some rows join two checks with `and`, so a failed first check yields "false" instead of the
    // expected text. The substring helper counts characters, not bytes: start 1 and length 1 in a
    // string of three two-byte characters gives the second one whole. A start of -4 in 'abc' acts
    // like 0, so length 2 gives "ab".
    expectValues({
        {"local s = geui.Slider:create(); s:setPercent(42.7); return s:getPercent()", "42"},
        {"local s = geui.Slider:create(); s:loadBarTexture('red2.png'); s:loadSlidBallTextures('red2.png', 'blue2.png', 'green2.png'); "
         "return s:getVirtualRendererSize().width",
         "2"},
        {"local s = geui.Slider:create(); s:setScale9Enabled(true); s:setCapInsetProgressBarRebderer({x = 0, y = 0, width = 0, height = 0}); "
         "return s:isScale9Enabled()",
         "true"},
        // A colour without alpha is opaque; with one, that alpha.
        {"local tf = geui.TextField:create('p', 'Arial', 20); tf:setPlaceHolderColor({r = 255, g = 0, b = 0}); "
         "local c = tf:getPlaceHolderColor(); return c.r .. ' ' .. c.g .. ' ' .. c.a",
         "255 0 255"},
        {"local tf = geui.TextField:create('p', 'Arial', 20); tf:setPlaceHolderColor({r = 0, g = 255, b = 0, a = 128}); "
         "local c = tf:getPlaceHolderColor(); return c.g .. ' ' .. c.a",
         "255 128"},
        {"local tf = geui.TextField:create('type here', 'Arial', 20); return tolua.type(tf) .. ' ' .. tf:getPlaceHolder() .. tf:getFontSize()",
         "geui.TextField type here20"},
        {"local tf = geui.TextField:create(); tf:setPasswordStyleText('#'); tf:setMaxLengthEnabled(true); tf:setMaxLength(3); "
         "tf:setString('abcdef'); return tf:getPasswordStyleText() .. tf:getString() .. tf:getMaxLength()",
         "#abc3"},
        {"local tf = geui.TextField:create(); tf:ignoreContentAdaptWithSize(false); tf:setTextAreaSize({width = 30, height = 10}); return tf:getContentSize().width", "30"},
        {"local tf = geui.TextField:create(); tf:setInsertText(true); return tostring(tf:getInsertText())", "true"},
        {"return tolua.type(geui.TextBMFont:create())", "geui.TextBMFont"},
        {"local pv = geui.PageView:create(); local a, b = geui.Layout:create(), geui.Layout:create(); pv:addPage(a); "
         "pv:insertPage(b, 0); return rawequal(pv:getPage(0), b) and tostring(pv:getPage(2))",
         "nil"},
        {"local pv = geui.PageView:create(); pv:addWidgetToPage(geui.Button:create(), 1, true); return #pv:getPages()", "1"},
        {"local pv = geui.PageView:create(); pv:setCustomScrollThreshold(12.5); "
         "return pv:getCustomScrollThreshold() .. tostring(pv:isUsingCustomScrollThreshold())",
         "12.5true"},
        // The helper: seeks from the root, widgets under their own class.
        {"local root = geui.Layout:create(); root:setName('root'); local b = geui.Button:create(); b:setName('go'); "
         "b:setTag(7); root:addChild(b); return tolua.type(geui.Helper:seekWidgetByName(root, 'go')) .. "
         "tolua.type(geui.Helper:seekWidgetByTag(root, 7)) .. tostring(geui.Helper:seekWidgetByName(root, 'none')) .. "
         "tolua.type(geui.Helper:seekWidgetByName(root, 'root'))",
         "geui.Buttongeui.Buttonnilgeui.Layout"},
        {"return geui.Helper:getSubStringOfUTF8String('\\195\\164\\195\\182\\195\\188', 1, 1)", "\xc3\xb6"},
        {"return geui.Helper:getSubStringOfUTF8String('\\195\\164\\195\\182\\195\\188', 1, -1) == ''", "true"},
        {"return geui.Helper:getSubStringOfUTF8String('abc', -4, 2)", "ab"},
        {"geui.Helper:changeLayoutSystemActiveState(true); geui.Helper:doLayout(nil); return 'done'", "done"},
    });
}

}  // namespace
}  // namespace ge::test
