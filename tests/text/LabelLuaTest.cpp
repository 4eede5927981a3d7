// ge.Label and Texture2D:initWithString from Lua.
#include <string>

#include "LabelRender.h"
#include "TextFixture.h"
#include "core/ScriptEngine.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "text/Label.h"

namespace ge::test {
namespace {

// Scripts share one Lua state: globals that run() sets stay there for later eval() calls in the
// same test.
class LabelLuaTest : public TextStageTest {
protected:
    void SetUp() override {
        TextStageTest::SetUp();
        engine = ge::LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        lua_pushstring(L, fontFixture("sans.ttf").c_str());
        lua_setglobal(L, "FONT");
    }

    // Returns an empty string on success, else the error text. lua_pcall is skipped when loading
    // fails, so the top of the stack holds whichever message came first.
    std::string run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* text = lua_tostring(L, -1);
            error = text ? text : "(non-string error)";
        }
        // Restoring the saved top drops whatever the call left, on success or failure, so the
        // stack does not grow from call to call.
        lua_settop(L, top);
        return error;
    }
    // tostring() turns nil, booleans and numbers into text, so one string comparison fits every
    // case: nil comes back as "nil".
    std::string eval(const std::string& expr) {
        int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, ("return tostring(" + expr + ")").c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + lua_tostring(L, -1);
        } else {
            // The text is copied here because Lua owns it and may collect it once lua_settop() has
            // popped it.
            result = lua_tostring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }

    ge::LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LabelLuaTest, ALabelMadeFromLuaRendersAsTheOneMadeInCpp) {
    ge::Scene* scene = stage.runScene();
    scene->addChild(ge::LayerColor::create(ge::Color4B(90, 90, 110, 255)), -1);
    // The doubled backslash leaves an \n escape for Lua to read inside its quoted text, while the
    // plain ones end the lines of the script.
    ASSERT_EQ(run("label = ge.Label:createWithTTF('Hello AV\\nwrap me', FONT, 20)\n"
                  "label:setAnchorPoint({x = 0, y = 0})\n"
                  "label:setPosition(4, 4)\n"
                  "label:setTextColor({r = 255, g = 220, b = 120, a = 255})"),
              "");
    lua_getglobal(L, "label");
    // tolua_tousertype() gives an untyped pointer, so it is first taken as a Ref, the base class,
    // and dynamic_cast then checks that it really is a Label.
    auto* label = dynamic_cast<ge::Label*>(static_cast<ge::Ref*>(tolua_tousertype(L, -1, nullptr)));
    lua_pop(L, 1);
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    stage.frame();
    expectMatchesReference(stage, "ttf-label.png");

    // The configuration form gives the same label.
    EXPECT_EQ(eval("ge.Label:createWithTTF({fontFilePath = FONT, fontSize = 20}, 'Hi'):getString()"), "Hi");
    EXPECT_EQ(eval("ge.Label:createWithTTF('Hi', FONT .. '.missing', 20)"), "nil");
}

TEST_F(LabelLuaTest, FilledInValuesAndErrorsFollowTheBindingRules) {
    struct Case {
        const char* expr;
        const char* expected;
    };
    ASSERT_EQ(run("sys = ge.Label:createWithSystemFont('Hi', 'DejaVu Sans', 24)\n"
                  "ttf = ge.Label:createWithTTF('Hi', FONT, 20)"),
              "");
    // The rows run in order on the same two labels and build on each other, so they cannot be
    // shuffled. setAlignment(2, 1) followed by setAlignment(1) leaves vertical at 1 and horizontal
    // at 1, which the next row still finds. getWidth() drops the fraction, giving 99 for 99.9,
    // while getDimensions() keeps 100.5. After the missing font fails, getFontAtlas() is nil.
    const Case cases[] = {
        {"sys:getDimensions().width + sys:getDimensions().height", "0"},
        {"sys:getHorizontalAlignment() .. sys:getVerticalAlignment()", "00"},
        {"(function() ttf:setWidth(100.5); return ttf:getDimensions().width end)()", "100.5"},
        {"(function() ttf:setDimensions(99.9, 0); return ttf:getWidth() end)()", "99"},
        {"(function() ttf:setAlignment(2, 1); ttf:setAlignment(1); return ttf:getVerticalAlignment() end)()", "1"},
        {"(function() ttf:setVerticalAlignment(2); return ttf:getHorizontalAlignment() end)()", "1"},
        {"ttf:getTextAlignment() == ttf:getHorizontalAlignment()", "true"},
        {"ttf:setTTFConfig({fontFilePath = FONT, fontSize = 18, glyphs = 3, customGlyphs = 'abc'})", "true"},
        {"ttf:getTTFConfig().fontSize .. ttf:getTTFConfig().customGlyphs .. ttf:getTTFConfig().glyphs", "18abc3"},
        {"ttf:setTTFConfig({fontFilePath = 'missing.ttf', fontSize = 18})", "false"},
        {"ttf:getFontAtlas()", "nil"},
        {"type(ge.Label.createWithCharMap)", "function"},
        {"type(ge.Label.enableShadow)", "function"},
        {"ge.Texture2D:new():initWithString('Hi', 'DejaVu Sans', 20)", "true"},
        {"ge.Texture2D:new():initWithString('Hi', {fontName = 'DejaVu Sans', fontSize = 20})", "true"},
        {"ge.Texture2D:new():initWithString('', 'DejaVu Sans', 20)", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;

    // The messages are compared whole. The static creators end with a newline and then a space,
    // the methods with a space and then a newline. The count leaves out the object or class before
    // the colon.
    EXPECT_EQ(run("ge.Label:createWithSystemFont('Hi', 'Arial')"),
              "ge.Label:createWithSystemFont has wrong number of arguments: 2, was expecting 3\n ");
    EXPECT_EQ(run("ttf:setAlignment()"), "ge.Label:setAlignment has wrong number of arguments: 0, was expecting 1 \n");
    EXPECT_EQ(run("ge.Texture2D:new():initWithString('Hi')"),
              "ge.Texture2D:initWithString has wrong number of arguments: 1, was expecting 3 \n");
    EXPECT_EQ(run("ge.Label:createWithTTF('Hi')"),
              "ge.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n ");
}

TEST_F(LabelLuaTest, BitmapFontsCharacterMapsAndEffectsFromScripts) {
    const std::string fixtures = std::string(GE_TEST_FIXTURES) + "/bmfont/";
    // The paths are put between single quotes in the script, so they must not hold a quote or a
    // backslash.
    ASSERT_EQ(run("FNT = '" + fixtures + "sans.fnt'\nPLIST = '" + fixtures + "digits.plist'\n"
                  "bm = ge.Label:createWithBMFont(FNT, 'AV', 1)\n"
                  "cm = ge.Label:createWithCharMap(PLIST)\n"
                  "ttf = ge.Label:createWithTTF('Hi', FONT, 20)"),
              "");
    struct Case {
        const char* expr;
        const char* expected;
    };
    // The rows share the three labels here too. The final 1 passed to createWithBMFont comes back
    // as the horizontal alignment, four digits give a width of 64, or 16 each, and after
    // disableEffect() with no argument the outline size of 2 set earlier reads 0 again.
    const Case cases[] = {
        {"bm:getBMFontFilePath() == FNT", "true"},
        {"bm:getHorizontalAlignment()", "1"},
        {"bm:getLetter(0) == bm:getLetter(0) and bm:getLetter(0) ~= nil", "true"},
        {"bm:getLetter(-1)", "nil"},
        {"type(ge.LabelBMFont.setPosition) .. type(ge.LabelTTF.getChildren)", "functionfunction"},
        {"ge.Label:createWithBMFont(FNT .. '.missing', 'AV')", "nil"},
        {"(function() cm:setString('0123'); return cm:getContentSize().width end)()", "64"},
        {"ge.Label:create():setCharMap(PLIST)", "true"},
        {"ge.Label:create():setBMFontFilePath(FNT .. '.missing')", "false"},
        {"(function() ttf:enableOutline({r = 0, g = 0, b = 255, a = 255}, 2); return ttf:getTTFConfig().outlineSize end)()",
         "2"},
        {"(function() ttf:enableGlow({r = 0, g = 255, b = 0, a = 255}); return ttf:getTTFConfig().distanceFieldEnabled end)()",
         "true"},
        {"(function() ttf:enableShadow(); bm:enableShadow({r = 0, g = 0, b = 0, a = 128}, {width = 1, height = -1}); "
         "ttf:disableEffect(); return ttf:getTTFConfig().outlineSize end)()",
         "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
    EXPECT_EQ(run("ttf:enableOutline()"), "ge.Label:enableOutline has wrong number of arguments: 0, was expecting 1 \n");
}

}  // namespace
}  // namespace ge::test
