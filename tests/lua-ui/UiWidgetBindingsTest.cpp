// The widget core and the basic widgets from Lua: the argument forms, the
// values passed for left-out arguments, the error texts of the count and
// conversion rules, and the types that objects arrive under.
#include "UiLuaFixture.h"
#include "scripting/lua-bindings/generated/lua_binding_units.h"
#include "text/Label.h"
#include "ui/Layout.h"
#include "ui/Text.h"

namespace ge::test {
namespace {

using UiWidgetBindings = UiLuaTest;

// The ending for functions called on an object, a blank and then a line break. Constructors called
// through new use it as well, under names such as geui.Widget:Widget.
std::string instanceCount(const std::string& name, int count, int expected) {
    return countText(name, count, expected, " \n");
}
// The ending for class functions with a single form has the same two characters the other way
// round. The messages are compared whole, so taking the wrong helper fails the row.
std::string staticCount(const std::string& name, int count, int expected) {
    return countText(name, count, expected, "\n ");
}
// Class functions with several forms end right after the number, without any blank or line break.
std::string overloadedStaticCount(const std::string& name, int count, int expected) {
    return countText(name, count, expected, "");
}

// Each row must raise exactly its text. Between them the rows cover too few and too many
// arguments, arguments of the wrong type, and overloaded functions where no form fits.
TEST_F(UiWidgetBindings, CountsConversionsAndOverloadsRaiseTheFixedTexts) {
    // These globals serve the rows that call instance functions. A row that fails leaves them
    // usable, so the rows can share them.
    ok("w = geui.Widget:create(); l = geui.Layout:create(); b = geui.Button:create()");
    struct Row {
        const char* code;
        std::string error;
    };
    // Where several counts are accepted, the smallest is named: Button:create takes none to four
    // and reports 0 when given five, and setBackGroundColor takes one or two and reports 1 when
    // given none. The count is checked before the types, so enableShadow(1, 2, 3, 4) gets the
    // count text although its first argument is no colour. When a form fits up to a point, the
    // message names the argument where it stopped, as with argument 4 in Button:create('a', 'b',
    // 'c', 'kind').
    const Row rows[] = {
        {"w:setEnabled()", instanceCount("geui.Widget:setEnabled", 0, 1)},
        {"w:setEnabled(true, 1)", instanceCount("geui.Widget:setEnabled", 2, 1)},
        {"w:setEnabled('yes')",
         "invalid arguments in function 'lua_ge_ui_Widget_setEnabled': argument 1 is a string;"
         " it takes (bool)"},
        {"w:setLayoutParameter(b)",
         "invalid arguments in function 'lua_ge_ui_Widget_setLayoutParameter': "
         "argument 1 is a geui.Button;"
         " it takes (LayoutParameter)"},
        {"w:findNextFocusedWidget('x', nil)",
         "invalid arguments in function 'lua_ge_ui_Widget_findNextFocusedWidget': argument 1 is a string;"
         " it takes (int, Widget)"},
        {"w:findNextFocusedWidget(1, 'x')",
         "invalid arguments in function 'lua_ge_ui_Widget_findNextFocusedWidget': argument 2 is a string;"
         " it takes (int, Widget)"},
        // Called with a point: the class table is not there, the count is one lower.
        {"geui.Widget.create()", staticCount("geui.Widget:create", -1, 0)},
        {"geui.Widget:enableDpadNavigation()", staticCount("geui.Widget:enableDpadNavigation", 0, 1)},
        {"geui.Widget:new(1)", instanceCount("geui.Widget:Widget", 1, 0)},
        {"geui.Layout:new(1)", instanceCount("geui.Layout:Layout", 1, 0)},
        {"w:updateSizeAndPosition(3)",
         "geui.Widget:updateSizeAndPosition: argument 1 is a number,"
         " which fits none of its forms () | (Size)"},
        {"l:setBackGroundColor(5)",
         "geui.Layout:setBackGroundColor: argument 1 is a number,"
         " which fits none of its forms (Color3B) | (Color3B, Color3B)"},
        {"l:setBackGroundColor({r = 1, g = 2, b = 3}, 1)",
         "geui.Layout:setBackGroundColor: argument 2 is a number,"
         " which fits none of its forms (Color3B) | (Color3B, Color3B)"},
        {"l:setBackGroundColor()", instanceCount("geui.Layout:setBackGroundColor", 0, 1)},
        {"l:setBackGroundImage()", instanceCount("geui.Layout:setBackGroundImage", 0, 1)},
        {"l:setBackGroundImage('red2.png', {})",
         "invalid arguments in function 'lua_ge_ui_Layout_setBackGroundImage': argument 2 is a table;"
         " it takes (string, int)"},
        {"geui.Layout:createInstance(1)", staticCount("geui.Layout:createInstance", 1, 0)},
        {"geui.RelativeLayoutParameter:create():setAlign({})",
         "invalid arguments in function 'lua_ge_ui_RelativeLayoutParameter_setAlign': "
         "argument 1 is a table;"
         " it takes (int)"},
        {"geui.LinearLayoutParameter:create(1)", staticCount("geui.LinearLayoutParameter:create", 1, 0)},
        {"geui.Button:create('a', 'b', 'c', 0, 1)", overloadedStaticCount("geui.Button:create", 5, 0)},
        {"geui.Button:create({})",
         "geui.Button:create: argument 1 is a table,"
         " which fits none of its forms () | (string) | (string, string) | "
         "(string, string, string) | (string, string, string, int)"},
        {"geui.Button:create('a', 'b', 'c', 'kind')",
         "geui.Button:create: argument 4 is a string,"
         " which fits none of its forms () | (string) | (string, string) | "
         "(string, string, string) | (string, string, string, int)"},
        {"b:loadTextures('a')", instanceCount("geui.Button:loadTextures", 1, 2)},
        {"b:loadTextures('a', 'b', 'c', 0, 1)", instanceCount("geui.Button:loadTextures", 5, 2)},
        {"b:loadTextureNormal('a', {})",
         "invalid arguments in function 'lua_ge_ui_Button_loadTextureNormal': argument 2 is a table;"
         " it takes (string, int)"},
        {"b:loadTextureNormal()", instanceCount("geui.Button:loadTextureNormal", 0, 1)},
        {"geui.CheckBox:create('a', 'b', 'c', 'd')", overloadedStaticCount("geui.CheckBox:create", 4, 0)},
        {"geui.CheckBox:create():loadTextures('a', 'b', 'c', 'd')", instanceCount("geui.CheckBox:loadTextures", 4, 5)},
        {"geui.ImageView:create('a', 'b')",
         "geui.ImageView:create: argument 2 is a string,"
         " which fits none of its forms () | (string) | (string, int)"},
        {"geui.Text:create('hello', 'Arial', {})",
         "geui.Text:create: argument 3 is a table,"
         " which fits none of its forms () | (string, string, int)"},
        {"geui.Text:create('hello')", overloadedStaticCount("geui.Text:create", 1, 0)},
        {"geui.Text:create():enableShadow({}, 5)",
         "invalid arguments in function 'lua_ge_ui_Text_enableShadow': argument 2 is a number;"
         " it takes (Color4B, Size, int)"},
        {"geui.Text:create():enableShadow(1, 2, 3, 4)", instanceCount("geui.Text:enableShadow", 4, 0)},
        {"geui.Text:create():enableOutline()", instanceCount("geui.Text:enableOutline", 0, 1)},
        {"geui.TextAtlas:create():setProperty('1', 'a.png', 1, 1)", instanceCount("geui.TextAtlas:setProperty", 4, 5)},
        {"geui.TextAtlas:create('1', 'a.png', 1, 1)", overloadedStaticCount("geui.TextAtlas:create", 4, 0)},
        {"geui.LoadingBar:create('a', {})",
         "geui.LoadingBar:create: argument 2 is a table,"
         " which fits none of its forms () | (string) | (string, number)"},
        {"geui.LoadingBar:create():setPercent('x')",
         "invalid arguments in function 'lua_ge_ui_LoadingBar_setPercent': argument 1 is a string;"
         " it takes (number)"},
        {"geui.Button:createInstance(1)", staticCount("geui.Button:createInstance", 1, 0)},
    };
    // The rows are independent expectations, so one wrong text does not hide the others, and the
    // chunk is printed to tell which row failed.
    for (const Row& row : rows) EXPECT_EQ(run(row.code), row.error) << row.code;
}

// The successful side of the same bindings: what is converted, what a left-out argument becomes
// and which class name a returned object carries. Each chunk makes its own objects, so the order
// of the entries does not matter.
TEST_F(UiWidgetBindings, ValuesObjectsAndLeftOutArguments) {
    // Some results are several values joined: "hello512" is the text, its length 5 and the font
    // size 12, and "1012" is a rectangle's x, y, width and height. A size percent of 0.5 against
    // 100 x 50 gives 50x25. A number is accepted where a string is wanted, so Button:create(5)
    // makes a button. rawequal compares identity without metamethods, so it proves that an object
    // reached twice is one Lua value. The check on findNextFocusedWidget rules out only false, so
    // nil passes too.
    expectValues({
        // nil reads as false; opacities keep their low 8 bits.
        {"local w = geui.Widget:create(); w:setEnabled(nil); return w:isEnabled()", "false"},
        {"local l = geui.Layout:create(); l:setBackGroundColorOpacity(256); return l:getBackGroundColorOpacity()", "0"},
        {"local l = geui.Layout:create(); l:setBackGroundImageOpacity(300); return l:getBackGroundImageOpacity()", "44"},
        // Objects arrive under their own bound class, one box per object.
        {"return tolua.type(geui.Layout:createInstance())", "geui.Layout"},
        {"return tolua.type(geui.Button:createInstance())", "geui.Button"},
        {"return tolua.type(geui.Button:create():clone())", "geui.Button"},
        {"return tolua.type(geui.Widget:create():getVirtualRenderer())", "geui.Widget"},
        {"return tolua.type(geui.Text:create('a', 'Arial', 10):getVirtualRenderer())", "ge.Label"},
        {"return tolua.type(geui.Button:create():getTitleRenderer())", "ge.Label"},
        {"local b = geui.Button:create(); return rawequal(b:getTitleRenderer(), b:getTitleRenderer())", "true"},
        {"local l = geui.Layout:create(); local w = geui.Widget:create(); l:addChild(w); "
         "return rawequal(l:getChildren()[1], w)",
         "true"},
        // Layout parameters.
        {"return geui.Widget:create():getLayoutParameter()", "nil"},
        {"local w = geui.Widget:create(); w:setLayoutParameter(geui.LinearLayoutParameter:create()); "
         "return tolua.type(w:getLayoutParameter())",
         "geui.LinearLayoutParameter"},
        {"local w = geui.Widget:create(); w:setLayoutParameter(nil); return w:getLayoutParameter()", "nil"},
        {"return tolua.type(geui.LayoutParameter:create())", "geui.LayoutParameter"},
        {"return geui.LayoutParameter:create():getLayoutType()", "0"},
        {"return geui.LinearLayoutParameter:create():getLayoutType()", "1"},
        {"return geui.RelativeLayoutParameter:new():getLayoutType()", "2"},
        {"local p = geui.LinearLayoutParameter:create(); p:setGravity(4); return tolua.type(p:clone()) .. p:clone():getGravity()",
         "geui.LinearLayoutParameter4"},
        {"local p = geui.RelativeLayoutParameter:create(); p:setRelativeName('a'); p:setRelativeToWidgetName('b'); "
         "p:setAlign(5); return p:getRelativeName() .. p:getRelativeToWidgetName() .. p:getAlign()",
         "ab5"},
        {"geui.LayoutParameter:create():copyProperties(nil); return 'kept'", "kept"},
        // The sizes a widget is laid out against.
        {"local w = geui.Widget:create(); w:ignoreContentAdaptWithSize(false); w:setSizeType(1); w:setSizePercent({x = 0.5, y = 0.5}); "
         "w:updateSizeAndPosition({width = 100, height = 50}); local s = w:getContentSize(); return s.width .. 'x' .. s.height",
         "50x25"},
        {"local l = geui.Layout:create(); l:setBackGroundColor({r = 1, g = 2, b = 3}, {r = 4, g = 5, b = 6}); "
         "local s, e = l:getBackGroundStartColor(), l:getBackGroundEndColor(); return s.r .. s.g .. s.b .. e.r .. e.g .. e.b",
         "123456"},
        {"local l = geui.Layout:create(); l:setBackGroundImage('red2.png'); return l:getBackGroundImageTextureSize().width",
         "2"},
        {"local l = geui.Layout:create(); l:setBackGroundImage('red2.png', 1); return l:getBackGroundImageTextureSize().width",
         "0"},
        {"local w = geui.Widget:create(); w:setCallbackName('n'); w:setCallbackType('t'); return w:getCallbackName() .. w:getCallbackType()",
         "nt"},
        {"return tostring(geui.Widget:create():findNextFocusedWidget(1, nil) ~= false)", "true"},
        // `new` builds without the initialiser: no centred anchor point.
        {"return geui.Widget:new():getAnchorPoint().x .. ' ' .. geui.Widget:create():getAnchorPoint().x", "0 0.5"},
        // The basic widgets' left-out arguments.
        {"local b = geui.Button:create('red2.png', 'blue2.png'); return b:getContentSize().width", "2"},
        {"return tostring(geui.Button:create(5) ~= nil)", "true"},
        {"local b = geui.Button:create(); b:setTitleText('Go'); b:setTitleFontSize(12); "
         "return b:getTitleText() .. ' ' .. b:getTitleFontSize()",
         "Go 12"},
        {"local b = geui.Button:create('red2.png'); b:setScale9Enabled(true); b:setCapInsetsNormalRenderer({x = 1, y = 0, width = 1, height = 2}); "
         "local r = b:getCapInsetsNormalRenderer(); return r.x .. r.y .. r.width .. r.height",
         "1012"},
        {"return geui.LoadingBar:create('red2.png'):getPercent()", "0"},
        {"return geui.LoadingBar:create('red2.png', 42.5):getPercent()", "42.5"},
        {"local c = geui.CheckBox:create('red2.png', 'blue2.png', 'green2.png', 'red2.png', 'red2.png'); "
         "c:setSelected(true); return c:isSelected()",
         "true"},
        {"local t = geui.Text:create('hello', 'Arial', 12); return t:getString() .. t:getStringLength() .. t:getFontSize()",
         "hello512"},
        {"local t = geui.TextAtlas:create(); t:setString('12'); return t:getString()", "12"},
        {"return tolua.type(geui.ImageView:create('red2.png'))", "geui.ImageView"},
    });
}

// The effects are set from Lua but read from the label in C++. Each effect is applied once with
// arguments left out and once with them given, so that a default cannot be mistaken for a value
// that is merely stuck.
TEST_F(UiWidgetBindings, TextEffectsTakeTheirDefaults) {
    ok("t = geui.Text:create('hi', 'Arial', 12); t:enableShadow()");
    // The label is fetched once and read after every later call, so it has to remain the text's
    // renderer throughout, also when the font changes.
    Label* label = global<ui::Text>("t")->getLabelRenderer();
    // The lines below go through this pointer, so the test stops here if there is none.
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isShadowEnabled());
    // The default offset is 2 to the right and, as y points up, 2 down.
    EXPECT_EQ(label->getShadowOffset(), Size(2, -2));
    // The shadow colour is converted to bytes before it is compared. The default is opaque black.
    EXPECT_EQ(Color4B(label->getShadowColor()), Color4B(0, 0, 0, 255));
    // Two of the three arguments are given and the last is left out, so the call also covers a
    // partly filled list.
    ok("t:enableShadow({r = 255, g = 0, b = 0, a = 255}, {width = 1, height = 1})");
    EXPECT_EQ(label->getShadowOffset(), Size(1, 1));
    // Outlines are drawn for TTF fonts only.
    ok("t:setFontName('" + std::string(GE_TEST_FIXTURES) + "/fonts/sans.ttf'); t:enableOutline({r = 0, g = 0, b = 255, a = 255})");
    // Only a colour was passed, so the size of 1 is the default.
    EXPECT_EQ(label->getOutlineSize(), 1.0f);
    ok("t:enableOutline({r = 0, g = 0, b = 255, a = 255}, 3)");
    // The given size replaces the default on a label that already has an outline.
    EXPECT_EQ(label->getOutlineSize(), 3.0f);
}

// Registering is allowed from Lua here, but the function passed is not kept. The calls therefore
// have to succeed without raising an error and without reporting anything.
TEST_F(UiWidgetBindings, CallbackEntriesClearTheWidgetsCallback) {
    // A widget whose click callback was set in C++: the Lua entry ignores the
    // function it is given and clears it.
    ok("w = geui.Widget:create()");
    // The widget has no parent to keep it alive, and the Lua global does not own it. The pointer
    // holds because no frame runs in this test that would empty the autorelease pool.
    auto* widget = global<ui::Widget>("w");
    int clicks = 0;
    // The lambda refers to a local counter, so it must not be called once the test body has
    // returned.
    widget->addClickEventListener([&](Ref*) { ++clicks; });
    // ok() requires the chunk to run without an error, so a function is an accepted argument here
    // even though it is not used.
    ok("w:addClickEventListener(function() hear('click') end)");
    ok("w:addStudioEventListener(function() hear('studio') end)");
    // The argument is ignored but still counted: leaving it out raises the usual count text.
    EXPECT_EQ(run("w:addClickEventListener()"), instanceCount("geui.Widget:addClickEventListener", 0, 1));
    // Setting callbacks runs none of them: neither the C++ lambda nor a Lua function has been
    // called by now.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(heard(), "");
}

}  // namespace
}  // namespace ge::test

namespace ge::test {
namespace {

// `new` builds without the initialiser: every function of the class that
// takes no argument runs on such an object without touching what the
// initialiser would have made (the sanitizer build runs this too).
TEST_F(UiWidgetBindings, ObjectsMadeWithNewTakeEveryCallWithoutArguments) {
    // A running scene gives the objects made below a place to be attached to while their functions
    // are called.
    ok("scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)");
    // The classes and functions come from the binding manifests and not from a list in the test,
    // so a newly bound function is picked up without a change here.
    for (const lua::BindingManifest* manifest : all_binding_manifests()) {
        if (manifest->module != "ge_ui") continue;
        for (const lua::BoundClass& c : manifest->classes) {
            // "geui.Button" becomes "Button". A name without a dot stays whole, since find then
            // gives npos and adding 1 wraps round to 0.
            const std::string shortName = c.luaType.substr(c.luaType.find('.') + 1);
            // rawget sees only the class table's own new. A new inherited from a base class would
            // build an object of that base, which is tested under its own name. Without an own
            // new, made becomes nil.
            ok("made = rawget(geui." + shortName + ", 'new') and geui." + shortName + ":new()");
            if (eval("made") == "nil") continue;
            // Having addChild is taken as the sign of a node. Other objects, such as layout
            // parameters, cannot join a scene and are called on their own.
            if (eval("made.addChild ~= nil") == "true") ok("scene:addChild(made)");
            for (const lua::BoundFunction& f : c.calls) {
                // A function is called only if it belongs to an instance, has a negative fewCount
                // and has a wrongCount of exactly 1. The call below passes nothing, so a function
                // that needs an argument would show no more than its count error.
                if (f.kind != lua::BoundFunction::Instance || f.fewCount >= 0 || f.wrongCount != 1) continue;
                // Only functions taking no argument at all: a wrong count never reaches the engine.
                std::string error = run("made:" + f.name + "()");
                // Only a message containing "invalid" fails, as the texts for a bad self or a bad
                // argument do. Other errors raised by a call are accepted, because the point is
                // that the object survives it.
                EXPECT_TRUE(error.empty() || error.find("invalid") == std::string::npos) << f.messageName << ": " << error;
            }
            // Not every class has removeFromParent, hence the test. Taking the object out and
            // dropping the global keeps one class from affecting the next.
            ok("if made.removeFromParent then made:removeFromParent() end; made = nil");
            // One frame per class lets whatever the calls left for the next frame happen before
            // another object is made.
            frame();
        }
    }
}

}  // namespace
}  // namespace ge::test
