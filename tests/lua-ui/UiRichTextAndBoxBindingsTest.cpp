// Rich text and its elements, the boxes, the nine-slice sprite, the edit box
// and the web view from Lua: the order in which overloaded forms are tried,
// nil objects, and the edit box's script handler.
#include "UiLuaFixture.h"
#include "app/TextInputControl.h"
#include "platform-linux/GLViewImpl.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplLinux.h"
#include "ui/RichText.h"

namespace ge::test {
namespace {

// Each test sends Lua chunks to the registered ui module and compares text. run() gives the error
// a chunk raised, eval() and expectValues() give a result as a string, and global() fetches the
// C++ object behind a Lua global, for what Lua cannot reach or drive. Chunks passed to ok() leave
// their objects in Lua globals, so later lines of a test depend on earlier ones. Edit box events
// come back through hear() on the Lua side and heard() on the C++ side. The class adds only a
// teardown that detaches a text control still holding the focus.
class UiRichTextAndBoxBindings : public UiLuaTest {
protected:
    void TearDown() override {
        // An edit box that was edited leaves its control as first responder.
        if (platform::TextInputControl* control = platform::TextInputControl::firstResponder()) {
            // The control stays first responder but has no delegate left to report to.
            // firstResponder() is static, so what it returns is not tied to this fixture and can
            // still be there when the next test starts.
            control->setDelegate(nullptr);
        }
        // The base teardown comes last, once the control no longer points at an object that the
        // teardown may take away.
        UiLuaTest::TearDown();
    }
};

// Every row is a call that must fail, and its whole message is compared, down to trailing blanks
// and line breaks. Three kinds are covered: a wrong number of arguments, an argument that does not
// convert, and an argument that fits none of several overloaded forms.
TEST_F(UiRichTextAndBoxBindings, CountsConversionsAndOverloadsRaiseTheFixedTexts) {
    // The instance rows below need these globals. Without them a row would raise Lua's own error
    // about indexing nil instead of the binding's text.
    ok("s9 = geui.Scale9Sprite:create(); rt = geui.RichText:create(); eb = geui.EditBox:create({width = 40, height = 10}, 'red2.png')");
    // The error is a std::string because countText returns a temporary. A const char pointer into
    // it, as in the fixture's Case, would dangle once the table is built.
    struct Row {
        const char* code;
        std::string error;
    };
    // The object before the colon is not counted, so s9:initWithFile() reports 0. The number
    // expected is one fixed number per function, not a list of the accepted counts: s9:init(1)
    // names 6, although a call with three arguments works in the next test. A nil passes as an
    // object, which is why rt:insertElement(nil, 'x') complains about argument 2 and not argument
    // 1. The two script handler functions and the keyboard functions have wordings of their own,
    // so their rows are spelled out.
    const Row rows[] = {
        {"geui.Scale9Sprite:create('a', {}, {}, {})", countText("geui.Scale9Sprite:create", 4, 1, "")},
        {"geui.Scale9Sprite:create({})",
         "geui.Scale9Sprite:create: argument 1 is a table,"
         " which fits none of its forms () | (string) | (Rect, string) | (string, Rect) | "
         "(string, Rect, Rect)"},
        {"geui.Scale9Sprite:createWithSpriteFrame(1)",
         "geui.Scale9Sprite:createWithSpriteFrame: argument 1 is a number,"
         " which fits none of its forms (SpriteFrame) | (SpriteFrame, Rect)"},
        {"s9:initWithFile()", countText("geui.Scale9Sprite:initWithFile", 0, 1, " \n")},
        {"s9:init(1)", countText("geui.Scale9Sprite:init", 1, 6, " \n")},
        {"s9:updateWithSprite(nil, {}, true)", countText("geui.Scale9Sprite:updateWithSprite", 3, 4, " \n")},
        {"s9:setSpriteFrame()", countText("geui.Scale9Sprite:setSpriteFrame", 0, 1, " \n")},
        {"s9:setSpriteFrame(nil, 5)",
         "invalid arguments in function 'lua_ge_ui_Scale9Sprite_setSpriteFrame': argument 2 is a number;"
         " it takes (SpriteFrame, Rect)"},
        {"geui.RichElementText:create(1, {r = 0, g = 0, b = 0}, 255, 'a', 'Arial')",
         countText("geui.RichElementText:create", 5, 6, "\n ")},
        {"geui.RichElementImage:create({}, {r = 0, g = 0, b = 0}, 255, 'a')",
         "invalid arguments in function 'lua_ge_ui_RichElementImage_create': argument 1 is a table;"
         " it takes (int, Color3B, ushort, string)"},
        {"geui.RichElement:new():init(1, {})", countText("geui.RichElement:init", 2, 3, " \n")},
        {"geui.RichElementCustomNode:create(1, {}, 255, 5)",
         "invalid arguments in function 'lua_ge_ui_RichElementCustomNode_create': argument 4 is a number;"
         " it takes (int, Color3B, ushort, Node)"},
        {"rt:removeElement('x')",
         "geui.RichText:removeElement: argument 1 is a string,"
         " which fits none of its forms (RichElement) | (int)"},
        {"rt:insertElement(nil, 'x')",
         "invalid arguments in function 'lua_ge_ui_RichText_insertElement': argument 2 is a string;"
         " it takes (RichElement, int)"},
        {"geui.RichText:new(1)", countText("geui.RichText:RichText", 1, 0, " \n")},
        {"geui.HBox:create(5)", "geui.HBox:create: argument 1 is a number, which fits none of its forms () | (Size)"},
        {"geui.VBox:create({}, 1)", countText("geui.VBox:create", 2, 0, "")},
        {"geui.EditBox:create({width = 1, height = 1})", countText("geui.EditBox:create", 1, 2, "")},
        {"geui.EditBox:create(5, 'red2.png')",
         "geui.EditBox:create: argument 1 is a number,"
         " which fits none of its forms (Size, Scale9Sprite) | (Size, string) | "
         "(Size, string, int) | (Size, Scale9Sprite, Scale9Sprite) | (Size, Scale9Sprite, Scale9Sprite, Scale9Sprite)"},
        {"eb:keyboardDidShow(1)", "invalid arguments in function 'lua_ge_ui_EditBox_keyboardDidShow'"},
        {"eb:keyboardWillHide({})", "invalid arguments in function 'lua_ge_ui_EditBox_keyboardWillHide'"},
        {"eb:keyboardDidShow()", countText("geui.EditBox:keyboardDidShow", 0, 1, " \n")},
        {"eb:setFont('Arial')", countText("geui.EditBox:setFont", 1, 2, " \n")},
        {"eb:initWithSizeAndBackgroundSprite({width = 1, height = 1})",
         countText("geui.EditBox:initWithSizeAndBackgroundSprite", 1, 2, " \n")},
        {"eb:registerScriptEditBoxHandler()",
         "geui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n"},
        {"eb:unregisterScriptEditBoxHandler(1)",
         "geui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n"},
        {"geui.WebView:create(1)", countText("geui.WebView:create", 1, 0, " \n")},
    };
    for (const Row& row : rows) EXPECT_EQ(run(row.code), row.error) << row.code;
}

// The form that was chosen is read back from the sprite's sizes. With the same file and an 8 x 8
// rectangle, an original width of 16 means the rectangle was taken as cap insets, and 8 means it
// was taken as the part of the image to use.
TEST_F(UiRichTextAndBoxBindings, NineSliceFormsAreTriedInOrder) {
    // expectValues keeps one result per chunk, so chunks that check several properties join them
    // into one string: insets of x 1, y 2, width 3 and height 4 after a first width of 0 read "0
    // 1234". For init with a nil sprite only the type of the result is fixed, not whether it is
    // true or false.
    expectValues({
        // (capInsets, file): the whole 16 x 16 image, those insets.
        {"local s = geui.Scale9Sprite:create({x = 4, y = 4, width = 8, height = 8}, 'quadrants16.png'); "
         "return s:getOriginalSize().width .. ' ' .. s:getCapInsets().width",
         "16 8"},
        // (file, rect): the rectangle of the image.
        {"local s = geui.Scale9Sprite:create('quadrants16.png', {x = 0, y = 0, width = 8, height = 8}); "
         "return s:getOriginalSize().width",
         "8"},
        {"local s = geui.Scale9Sprite:new(); local done = s:initWithFile('quadrants16.png', {x = 0, y = 0, width = 8, height = 8}); "
         "return tostring(done) .. ' ' .. s:getOriginalSize().width",
         "true 8"},
        {"local s = geui.Scale9Sprite:new(); s:initWithFile({x = 4, y = 4, width = 8, height = 8}, 'quadrants16.png'); "
         "return s:getOriginalSize().width .. ' ' .. s:getCapInsets().x",
         "16 4"},
        // A frame alone: zero cap insets (the middle third); with a rectangle, that one.
        {"local f = ge.SpriteFrame:create('quadrants16.png', {x = 0, y = 0, width = 16, height = 16}); "
         "local s = geui.Scale9Sprite:create(); s:setSpriteFrame(f); local a = s:getCapInsets(); "
         "s:setSpriteFrame(f, {x = 1, y = 2, width = 3, height = 4}); local b = s:getCapInsets(); "
         "return a.width .. ' ' .. b.x .. b.y .. b.width .. b.height",
         "0 1234"},
        {"return tolua.type(geui.Scale9Sprite:createWithSpriteFrame(ge.SpriteFrame:create('red2.png', {x = 0, y = 0, width = 2, height = 2})))",
         "geui.Scale9Sprite"},
        // Nil frames and sprites: nothing is used.
        {"return tostring(geui.Scale9Sprite:createWithSpriteFrame(nil))", "nil"},
        {"return tostring(geui.Scale9Sprite:new():initWithSpriteFrame(nil))", "false"},
        {"local s = geui.Scale9Sprite:create('red2.png'); s:setSpriteFrame(nil); return s:getOriginalSize().width", "2"},
        {"return type(geui.Scale9Sprite:new():init(nil, {x = 0, y = 0, width = 1, height = 1}, {x = 0, y = 0, width = 0, height = 0}))",
         "boolean"},
        {"return tostring(geui.Scale9Sprite:create():updateWithSprite(nil, {x = 0, y = 0, width = 1, height = 1}, false, "
         "{x = 0, y = 0, width = 0, height = 0}))",
         "false"},
        {"local s = geui.Scale9Sprite:create('red2.png'); return tolua.type(s:getSprite()) .. ' ' .. "
         "tolua.type(s:resizableSpriteWithCapInsets({x = 0, y = 0, width = 1, height = 1}))",
         "ge.Sprite geui.Scale9Sprite"},
        {"local s = geui.Scale9Sprite:create('red2.png'); s:setInsetLeft(0.5); s:setPreferredSize({width = 9, height = 7}); "
         "s:disableCascadeColor(); s:disableCascadeOpacity(); return s:getInsetLeft() .. ' ' .. s:getPreferredSize().width",
         "0.5 9"},
    });
}

// The width of the content tells which elements are in the text: small is 2 wide and big is 16, so
// 18, 16 and 2 stand for both, big alone and small alone. Each change is followed by formatText()
// before the width is read.
TEST_F(UiRichTextAndBoxBindings, RichTextElementsAndBoxes) {
    ok(R"(
        rt = geui.RichText:create()
        small = geui.RichElementImage:create(1, {r = 255, g = 255, b = 255}, 300, 'red2.png')
        big = geui.RichElementImage:create(2, {r = 255, g = 255, b = 255}, 255, 'quadrants16.png')
        rt:pushBackElement(small)
        rt:pushBackElement(big)
        rt:formatText()
    )");
    // Both images stand on one line, 2 + 16 = 18.
    EXPECT_EQ(eval("rt:getContentSize().width"), "18");
    // Opacity 300 keeps its low 8 bits.
    auto* richText = global<ui::RichText>("rt");
    // An assertion, not an expectation, because the next line takes child 0 and needs one to
    // exist.
    ASSERT_FALSE(richText->getElementRenderersContainer()->getChildren().empty());
    // 300 - 256 = 44. The other image was made with 255, so the value also shows that child 0
    // belongs to the element pushed first.
    EXPECT_EQ(richText->getElementRenderersContainer()->getChildren().at(0)->getOpacity(), 44);
    // By index, then by element; nil and out-of-range change nothing.
    ok("rt:removeElement(0); rt:formatText()");
    // Element indexes start at 0, unlike those of Lua tables: index 0 took out small and left big.
    EXPECT_EQ(eval("rt:getContentSize().width"), "16");
    // Only big is in the text here. If nil were read as index 0, big would be removed, and if
    // index 9 were clamped to the end, small would be added and the width would be 18.
    ok("rt:removeElement(nil); rt:removeElement(5); rt:insertElement(small, 9); rt:insertElement(nil, 0); rt:formatText()");
    EXPECT_EQ(eval("rt:getContentSize().width"), "16");
    // Index 1 equals the number of elements, so it is still accepted and appends small. Removing
    // big by object then leaves a width of 2.
    ok("rt:insertElement(small, 1); rt:removeElement(big); rt:formatText()");
    EXPECT_EQ(eval("rt:getContentSize().width"), "2");

    // Elements made with `new` and never initialised, a bare element among
    // them: each is laid out by its class, a bare one has no content.
    ok(R"(
        rt2 = geui.RichText:create()
        rt2:pushBackElement(geui.RichElement:new())
        rt2:pushBackElement(geui.RichElementImage:new())
        rt2:pushBackElement(geui.RichElementCustomNode:new())
        rt2:pushBackElement(geui.RichElementText:new())
        rt2:pushBackElement(big)
        rt2:formatText()
        rt2:ignoreContentAdaptWithSize(false)
        rt2:setContentSize({width = 30, height = 30})
        rt2:formatText()
    )");
    // The type of an element made by create, as a reference for the two made with new below.
    EXPECT_EQ(global<ui::RichElement>("big")->getType(), ui::RichElement::Type::IMAGE);
    // new skips init, so these types have to be set by construction alone.
    ok("image = geui.RichElementImage:new(); custom = geui.RichElementCustomNode:new()");
    EXPECT_EQ(global<ui::RichElement>("image")->getType(), ui::RichElement::Type::IMAGE);
    EXPECT_EQ(global<ui::RichElement>("custom")->getType(), ui::RichElement::Type::CUSTOM);

    // The reference count of 2 is one for the autorelease pool that holds the new node and one for
    // the element; the Lua variable adds none. A nil node is accepted and still gives an element.
    // The layout types are joined in the order vertical 1, horizontal 2, relative 3, which gives
    // "123".
    expectValues({
        {"return tolua.type(geui.RichElementText:create(1, {r = 0, g = 0, b = 0}, 255, 'a', 'Arial', 12))", "geui.RichElementText"},
        {"return geui.RichElementText:new():init(1, {r = 0, g = 0, b = 0}, 255, 'a', 'Arial', 12)", "true"},
        {"local n = ge.Node:create(); local e = geui.RichElementCustomNode:create(1, {r = 0, g = 0, b = 0}, 255, n); "
         "return n:getReferenceCount()",
         "2"},
        {"return tolua.type(geui.RichElementCustomNode:create(1, {r = 0, g = 0, b = 0}, 255, nil))", "geui.RichElementCustomNode"},
        {"local h = geui.HBox:create({width = 10, height = 20}); return tolua.type(h) .. h:getContentSize().height", "geui.HBox20"},
        {"return tolua.type(geui.VBox:create()) .. tolua.type(geui.RelativeBox:create())", "geui.VBoxgeui.RelativeBox"},
        {"return geui.VBox:create():getLayoutType() .. geui.HBox:create():getLayoutType() .. geui.RelativeBox:create():getLayoutType()",
         "123"},
    });
}

// First the creation forms, then one editing session with a Lua handler, then the same session
// again without one.
TEST_F(UiRichTextAndBoxBindings, EditBoxFormsAndItsScriptHandler) {
    // The chunk with the nil background also sets a text, so that the box is used and not merely
    // created. In the last chunk "abcp5" is the text, the placeholder and the maximum length in a
    // row.
    expectValues({
        // A size and a file name: the name fails the sprite form, the file form takes it.
        {"return tolua.type(geui.EditBox:create({width = 40, height = 10}, 'red2.png'))", "geui.EditBox"},
        {"return tolua.type(geui.EditBox:create({width = 40, height = 10}, geui.Scale9Sprite:create()))", "geui.EditBox"},
        {"return tolua.type(geui.EditBox:create({width = 40, height = 10}, 'red2.png', 0))", "geui.EditBox"},
        {"local s = geui.Scale9Sprite:create(); return tolua.type(geui.EditBox:create({width = 40, height = 10}, s, s, s))",
         "geui.EditBox"},
        // A nil sprite takes the sprite form: an edit box without a background.
        {"local e = geui.EditBox:create({width = 40, height = 10}, nil); e:setText('x'); return tolua.type(e)", "geui.EditBox"},
        {"local e = geui.EditBox:new(); return tostring(e:initWithSizeAndBackgroundSprite({width = 4, height = 4}, nil))", "true"},
        {"local e = geui.EditBox:create({width = 40, height = 10}, 'red2.png'); e:setText('abc'); e:setPlaceHolder('p'); "
         "e:setMaxLength(5); return e:getText() .. e:getPlaceHolder() .. e:getMaxLength()",
         "abcp5"},
    });

    // Anchored at its lower left corner, the box covers x 12 to 52 and y 20 to 30, so the taps at
    // (30, 25) land inside it. Mode 6 takes a single line, which lets Return end the editing. The
    // handler also reports whether the sender is the very same Lua object as box.
    ok(R"(
        scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)
        box = geui.EditBox:create({width = 40, height = 10}, 'red2.png')
        box:setAnchorPoint({x = 0, y = 0}); box:setPosition({x = 12, y = 20})
        box:setInputMode(6)
        scene:addChild(box)
        box:registerScriptEditBoxHandler(function(name, sender) hear(name, tolua.type(sender), rawequal(sender, box)) end)
    )");
    // The getter returns a handler number, and 0 stands for no handler.
    EXPECT_NE(eval("box:getScriptEditBoxHandler()"), "0");
    // Frames run before the tap so that the new scene is the running one when the touch arrives.
    frame();
    frame();
    tap(30, 25);
    // The cast is unchecked and relies on the Linux implementation being the one in use. The
    // pointer serves both sessions, which works because box is not replaced in between.
    auto* impl = static_cast<ui::EditBoxImplLinux*>(global<ui::EditBox>("box")->getImpl());
    ASSERT_NE(impl, nullptr);
    impl->getControl()->typeText("hi");
    impl->getControl()->pressReturn();
    // "hi" is typed in one call and gives one changed event, not one per letter. Return ends the
    // editing before it reports itself.
    EXPECT_EQ(heard(),
              "began geui.EditBox true,changed geui.EditBox true,ended geui.EditBox true,return geui.EditBox true");

    // Unregistered, or replaced by a value that is not a function: no script events.
    clearHeard();
    ok("box:unregisterScriptEditBoxHandler()");
    EXPECT_EQ(eval("box:getScriptEditBoxHandler()"), "0");
    // A number is no count or conversion error here: the call succeeds and the getter still gives
    // 0.
    ok("box:registerScriptEditBoxHandler(5)");
    EXPECT_EQ(eval("box:getScriptEditBoxHandler()"), "0");
    // Return closed the first session, so this tap starts a second one on the same box.
    tap(30, 25);
    impl->getControl()->typeText("x");
    impl->getControl()->pressReturn();
    EXPECT_EQ(heard(), "");
}

// The input modes as docs/api/geui.md lists them, by number (the bindings
// name none): a box is made in mode 0, several lines, where Return is a
// line break; modes 1 to 6 take one line, where Return ends the editing.
TEST_F(UiRichTextAndBoxBindings, InputModesByNumberAsTheReferenceListsThem) {
    EXPECT_EQ(eval("geui.EditBox.InputMode"), "nil");
    ok("scene = ge.Scene:create(); ge.Director:getInstance():runWithScene(scene)");
    frame();
    // The word nil is pasted into the chunk as Lua code, so that pass never calls setInputMode and
    // shows the default. The pass for 0 does call it, since 0 counts as true in Lua.
    for (const char* mode : {"nil", "0", "1", "2", "3", "4", "5", "6"}) {
        SCOPED_TRACE(mode);
        // For "3" the middle line becomes: if 3 then box:setInputMode(3) end. Every pass replaces
        // the box, so no mode carries over.
        ok(std::string(R"(
            scene:removeAllChildren()
            box = geui.EditBox:create({width = 40, height = 10}, 'red2.png')
            box:setAnchorPoint({x = 0, y = 0}); box:setPosition({x = 12, y = 20})
            if )") + mode + " then box:setInputMode(" + mode + R"() end
            scene:addChild(box)
            box:registerScriptEditBoxHandler(function(name) hear(name) end)
        )");
        clearHeard();
        frame();
        tap(30, 25);
        // Fetched anew in each pass, because the implementation belongs to the box that was just
        // made.
        auto* impl = static_cast<ui::EditBoxImplLinux*>(global<ui::EditBox>("box")->getImpl());
        ASSERT_NE(impl, nullptr);
        impl->getControl()->typeText("a");
        impl->getControl()->pressReturn();
        const bool lines = std::string(mode) == "nil" || std::string(mode) == "0";
        // With several lines both the letter and the line break are changes and the editing stays
        // open, so no ended event comes.
        EXPECT_EQ(heard(), lines ? "began,changed,changed" : "began,changed,ended,return");
        EXPECT_EQ(eval("box:getText()"), lines ? "a\n" : "a");
        // In the modes with several lines the control is still being edited. Giving up the focus
        // lets the next pass start clean, and doing it after the checks keeps its events out of
        // them.
        impl->getControl()->resignFirstResponder();
    }
}

TEST_F(UiRichTextAndBoxBindings, TheWebViewGivesItsArgumentsBack) {
    ok("web = geui.WebView:create()");
    // create gives nil where no web view can be made, and every line below needs one.
    if (eval("web") == "nil") GTEST_SKIP() << "no web view on this machine";
    EXPECT_EQ(eval("tolua.type(web)"), "geui.WebView");
    // The call hands back the argument it was given, which is what the test's name refers to.
    EXPECT_EQ(eval("web:loadURL('about:blank')"), "about:blank");
    EXPECT_EQ(eval("web:setScalesPageToFit(true)"), "true");
    EXPECT_EQ(run("web:loadURL()"), countText("geui.WebView:loadURL", 0, 1, " \n"));
    // A string is not taken as true: the argument must convert to bool, although plain Lua treats
    // every string as true.
    EXPECT_EQ(run("web:setScalesPageToFit('x')"),
              "invalid arguments in function 'lua_ge_ui_WebView_setScalesPageToFit': argument 1 is a string;"
              " it takes (bool)");
}

}  // namespace
}  // namespace ge::test
