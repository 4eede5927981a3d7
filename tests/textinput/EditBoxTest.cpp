// The edit box: inactive labels, the view moving for the keyboard, the
// editing callbacks in order (delegate, then script), the native text
// control's rules (lines, length limit in UTF-16 units, flags), and what
// the box shows while it is edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../ui/UiFixture.h"
#include "app/TextInputControl.h"
#include "core/ScriptEngine.h"
#include "platform-linux/EglView.h"
#include "platform-linux/KeyboardInput.h"
#include "scripting/lua-bindings/manual/LuaEngine.h"
#include "scripting/lua-bindings/manual/tolua_fix.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplLinux.h"
#include "ui/Scale9Sprite.h"

namespace {

using ge::ui::EditBox;
using ge::ui::EditBoxImplLinux;
using platform::TextInputControl;

class Recorder : public ge::ui::EditBoxDelegate {
public:
    std::string* log = nullptr;
    bool removeOnEnd = false;
    void editBoxEditingDidBegin(EditBox*) override { *log += "began;"; }
    void editBoxEditingDidEnd(EditBox* box) override {
        *log += "ended;";
        if (removeOnEnd) box->removeFromParent();  // the scene held the last reference
    }
    void editBoxTextChanged(EditBox*, const std::string& text) override { *log += "changed[" + text + "];"; }
    void editBoxReturn(EditBox* box) override { *log += std::string("return[") + box->getText() + "];"; }
};

class EditBoxTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        box = EditBox::create(ge::Size(40, 10), ge::ui::Scale9Sprite::create());
        ASSERT_NE(box, nullptr);
        box->setAnchorPoint(ge::Vec2::ZERO);
        box->setPosition(ge::Vec2(12, 20));  // covers x 12..52, y 20..30
        recorder.log = &events;
        box->setDelegate(&recorder);
        scene->addChild(box);
        stage->frame();
    }
    void TearDown() override {
        platform::TextInputControl* control = TextInputControl::firstResponder();
        if (control) control->setDelegate(nullptr);
        UiTest::TearDown();
    }
    EditBoxImplLinux* impl() const { return static_cast<EditBoxImplLinux*>(box->getImpl()); }
    TextInputControl* control() const { return impl()->getControl(); }
    ge::EglView* platformView() const { return stage->view->getView(); }
    void tapBox() {
        touch("began", 30, 25);
        touch("ended", 30, 25);
    }

    EditBox* box = nullptr;
    Recorder recorder;
};

TEST_F(EditBoxTest, InactiveLabelsShowPlaceholderTextOrPasswordMask) {
    ge::Label* text = impl()->getTextLabel();
    ge::Label* hint = impl()->getPlaceholderLabel();
    box->setPlaceHolder("name");
    box->setPlaceHolder(nullptr);  // ignored
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(hint->getString(), "name");
    EXPECT_STREQ(box->getPlaceHolder(), "name");

    box->setText("\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_TRUE(text->isVisible());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(text->getString(), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(control()->text(), "\xE4\xB8\xAD\xE6\x96\x87");

    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setText("\xE4\xB8\xAD\xE6\x96\x87");
    std::string six;
    for (int i = 0; i < 6; ++i) six += "\xE2\x97\x8F";
    EXPECT_EQ(text->getString(), six);  // one per byte
    EXPECT_TRUE(control()->isSecureTextEntry());
    EXPECT_EQ(box->getDescription(), "EditBox");
}

TEST_F(EditBoxTest, TheViewMovesUpByWhatTheKeyboardCoversPlusTheMargin) {
    // The keyboard's top 3 points below the box's bottom (y 20): the box,
    // lowered by the 4-point margin, overlaps it by 1 point.
    platformView()->setSimulatedKeyboard(ge::Rect(0, 64 - 17, 64, 17), 0.25f);
    const float originalY = platformView()->getFrame().origin.y;
    tapBox();
    EXPECT_TRUE(impl()->isEditing());
    EXPECT_TRUE(platformView()->isKeyboardShown());
    EXPECT_FLOAT_EQ(box->getAdjustHeight(), 1.0f);
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, originalY - 1.0f);

    control()->resignFirstResponder();  // editing ends: the keyboard goes, the view returns
    EXPECT_FALSE(platformView()->isKeyboardShown());
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, originalY);

    // A keyboard that stays 5 points below the box moves nothing.
    platformView()->setSimulatedKeyboard(ge::Rect(0, 64 - 15, 64, 15), 0.25f);
    box->setPosition(ge::Vec2(12, 20));
    tapBox();
    EXPECT_FLOAT_EQ(platformView()->getFrame().origin.y, originalY);
}

TEST_F(EditBoxTest, EditingReportsToTheDelegateThenToTheScriptWithTheBoxAlive) {
    ge::LuaEngine* engine = ge::LuaEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    ge::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(luaL_dostring(L,
                            "seen = ''\n"
                            "return function(name, source) seen = seen .. 'script.' .. name .. '(' .. type(source) .. ');' end"),
              0);
    const int handler = toluafix_ref_function(L, lua_gettop(L), 0);
    lua_pop(L, 1);
    ASSERT_NE(handler, 0);
    box->registerScriptEditBoxHandler(handler);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    recorder.removeOnEnd = true;

    tapBox();
    control()->typeText("hi");
    control()->pressReturn();  // a single-line field ends editing, no newline

    lua_getglobal(L, "seen");
    const std::string script = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(events, "began;changed[hi];ended;return[hi];");
    EXPECT_EQ(script, "script.began(userdata);script.changed(userdata);script.ended(userdata);script.return(userdata);");
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_STREQ(box->getText(), "hi");  // alive until the frame ends
    stage->frame();
}

TEST_F(EditBoxTest, WithoutAScriptHandlerOnlyTheDelegateHears) {
    tapBox();
    control()->typeText("a\nb");  // the default mode is multi-line: the newline is text
    EXPECT_TRUE(impl()->isEditing());
    EXPECT_EQ(control()->text(), "a\nb");
    control()->resignFirstResponder();
    EXPECT_EQ(events, "began;changed[a\nb];ended;return[a\nb];");
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
    EXPECT_TRUE(control()->isHidden());
}

TEST_F(EditBoxTest, SwitchingLinesKeepsWhatTheControlShowsAndItsSecureEntry) {
    EXPECT_TRUE(control()->isMultiLine());  // ANY on the native side
    box->setText("typed");
    box->setPlaceHolder("hint");
    box->setFontColor(ge::Color3B(255, 0, 0));
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setInputFlag(EditBox::InputFlag::SENSITIVE);
    EXPECT_TRUE(control()->isSecureTextEntry());  // flags add up on one control
    EXPECT_EQ(control()->autocorrectionType(), 1);

    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    ASSERT_FALSE(control()->isMultiLine());
    EXPECT_EQ(control()->text(), "typed");
    EXPECT_EQ(control()->placeholder(), "hint");
    EXPECT_EQ(control()->textColor(), (platform::ControlColor{1, 0, 0, 1}));
    EXPECT_EQ(control()->keyboardType(), 7);
    EXPECT_TRUE(control()->isSecureTextEntry());  // not shown in clear after the switch

    box->setReturnType(EditBox::KeyboardReturnType::SEARCH);
    EXPECT_EQ(control()->returnKeyType(), 6);
    box->setInputMode(EditBox::InputMode::ANY);
    EXPECT_TRUE(control()->isMultiLine());
    EXPECT_EQ(control()->returnKeyType(), 6);
}

TEST_F(EditBoxTest, MaxLengthCountsUtf16UnitsAndNeverSplitsAPair) {
    struct Case {
        int max;
        const char* before;
        const char* action;  // "type", "replace-last", "unasked"
        const char* input;
        const char* after;
    };
    const char* smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string fourThenSmile = std::string("abcd") + smile;
    const Case cases[] = {
        {5, "abcde", "type", "f", "abcde"},
        {5, "abcde", "replace-last", "z", "abcdz"},
        {5, "", "type", "1234567", ""},
        {5, "", "unasked", "abcdefg", "abcde"},
        {5, "", "unasked", fourThenSmile.c_str(), "abcd"},
        {-1, "", "type", "1234567", "1234567"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.input);
        box->setMaxLength(c.max);
        box->setText(c.before);
        tapBox();
        const std::string action = c.action;
        if (action == "type") control()->typeText(c.input);
        if (action == "replace-last") control()->replaceCharacters(control()->utf16Text().size() - 1, 1, c.input);
        if (action == "unasked") control()->changeTextWithoutAsking(c.input);
        EXPECT_EQ(control()->text(), c.after);
        control()->resignFirstResponder();
        EXPECT_STREQ(box->getText(), c.after);
    }
}

TEST_F(EditBoxTest, ObjectReplacementCharactersAreNotReadBack) {
    box->setText("a\xEF\xBF\xBC" "b");
    EXPECT_STREQ(box->getText(), "ab");
}

TEST_F(EditBoxTest, LeavingTheSceneClosesTheKeyboard) {
    tapBox();
    EXPECT_TRUE(control()->isFirstResponder());
    box->retain();
    box->removeFromParent();
    EXPECT_FALSE(control()->isFirstResponder());
    EXPECT_FALSE(control()->isInSuperview());
    EXPECT_EQ(events, "began;ended;return[];");
    box->release();
}

// The columns of the surface's rows [y0, y1) (GL, from the bottom) holding
// a bright pixel (every channel above 200): the first and one past the
// last, -1 for none.
std::pair<int, int> brightColumns(const ge::test::WindowStage& stage, int y0, int y1) {
    const std::vector<uint8_t> pixels = stage.pixels();
    int first = -1, end = -1;
    for (int x = 0; x < 64; ++x) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            if (p[0] <= 200 || p[1] <= 200 || p[2] <= 200) continue;
            if (first < 0) first = x;
            end = x + 1;
            break;
        }
    }
    return {first, end};
}

// A single-line box over x 12..52: typed text shows from 5 points in with
// the caret after it; past the box's width only the end that fits shows,
// the caret still inside. The caret stays solid for half a second after a
// change, then blinks.
TEST_F(EditBoxTest, WhileEditedTheBoxShowsTheEndThatFitsAndACaretAfterIt) {
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setContentSize(ge::Size(40, 20));  // y 20..40
    box->setFontSize(14);
    stage->frame();
    EXPECT_EQ(brightColumns(*stage, 20, 40), std::make_pair(-1, -1));
    tapBox();
    stage->frame();
    EXPECT_EQ(brightColumns(*stage, 20, 40), std::make_pair(17, 19)) << "the caret alone, at the start";

    ge::keyboard::typeText(platformView(), "W");
    stage->frame();
    const auto [wFrom, wEnd] = brightColumns(*stage, 20, 40);
    EXPECT_GE(wFrom, 17);  // the letter's own side bearing
    EXPECT_LE(wFrom, 19);
    EXPECT_GT(wEnd, 28);  // the letter, then the caret
    for (int i = 0; i < 20; ++i) ge::keyboard::typeText(platformView(), "W");
    stage->frame();
    const auto [from, end] = brightColumns(*stage, 20, 40);
    EXPECT_GE(from, 12);
    EXPECT_LE(end, 52);
    EXPECT_GT(end, 45) << "the caret after the end of the text, near the box's right edge";

    // Solid for half a second, hidden for the next, shown again.
    for (int frame = 0; frame < 40; ++frame) stage->frame();
    EXPECT_LT(brightColumns(*stage, 20, 40).second, end);
    for (int frame = 0; frame < 30; ++frame) stage->frame();
    EXPECT_EQ(brightColumns(*stage, 20, 40).second, end);

    // What is left after the editing shows where the text label shows it.
    ge::keyboard::endEditing();
    stage->frame();
    EXPECT_EQ(std::string(box->getText()), std::string(21, 'W'));
    EXPECT_TRUE(impl()->getTextLabel()->isVisible());
}

// The bands of rows of the surface holding a lit pixel (channels summing
// above 150: a thin stroke's row counts) between x 12 and 52, from the top
// down: for each, one past its last lit column.
std::vector<int> litLineEnds(const ge::test::WindowStage& stage) {
    const std::vector<uint8_t> pixels = stage.pixels();
    std::vector<int> ends;
    bool inBand = false;
    for (int y = 63; y >= 0; --y) {
        int end = -1;
        for (int x = 12; x < 52; ++x) {
            const uint8_t* p = &pixels[static_cast<size_t>((y * 64 + x) * 4)];
            if (p[0] + p[1] + p[2] > 150) end = x + 1;
        }
        if (end < 0) {
            inBand = false;
            continue;
        }
        if (!inBand) ends.push_back(end);
        ends.back() = std::max(ends.back(), end);
        inBand = true;
    }
    return ends;
}

// A box is multi-line unless the game sets a mode. While edited it shows
// every line that fits, the caret after the last letter typed; when the
// lines do not fit, the last ones (the caret's) show; a line wider than
// the box goes on on the next.
TEST_F(EditBoxTest, WhileEditedAMultiLineBoxShowsItsLinesAndTheCaretWhereTheNextLetterGoes) {
    box->setPosition(ge::Vec2(12, 2));
    box->setContentSize(ge::Size(40, 44));  // three lines of 12 points
    box->setFontSize(12);
    stage->frame();
    tapBox();
    ASSERT_TRUE(control()->isMultiLine());
    ge::keyboard::typeText(platformView(), "WW");
    stage->frame();
    ASSERT_EQ(litLineEnds(*stage).size(), 1u);

    // After Return the line typed stays, the caret alone at the next.
    ge::keyboard::pressReturn(platformView());
    stage->frame();
    const std::vector<int> returned = litLineEnds(*stage);
    ASSERT_EQ(returned.size(), 2u) << "the text, then the caret";
    const int ww = returned[0];
    EXPECT_EQ(returned[1], 19) << "the caret at the start of the line";
    ge::keyboard::typeText(platformView(), "W");
    stage->frame();
    const std::vector<int> two = litLineEnds(*stage);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], ww);
    const int wAndCaret = two[1];
    EXPECT_GT(wAndCaret, 19) << "the caret after the letter";

    // Four lines in a box of three: the first goes, the caret's stays.
    ge::keyboard::pressReturn(platformView());
    ge::keyboard::typeText(platformView(), "W");
    ge::keyboard::pressReturn(platformView());
    stage->frame();
    const std::vector<int> four = litLineEnds(*stage);
    ASSERT_EQ(four.size(), 3u) << "W, W and the caret";
    EXPECT_EQ(four[0], four[1]);
    EXPECT_LT(four[0], ww) << "not the first line";
    EXPECT_EQ(four[2], 19);

    // A line wider than the box goes on on the next, the caret after its end.
    box->setText("");
    ge::keyboard::typeText(platformView(), "WWWW");
    stage->frame();
    const std::vector<int> wrapped = litLineEnds(*stage);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_LE(wrapped[0], 47) << "within the box's insets";
    EXPECT_LE(wrapped[1], 49);

    ge::keyboard::endEditing();
    stage->frame();
    EXPECT_EQ(std::string(box->getText()), "WWWW");
}

// While edited, an empty box shows its placeholder (the caret before it)
// and a password box its mask.
TEST_F(EditBoxTest, WhileEditedAnEmptyBoxShowsItsPlaceholderAndAPasswordItsMask) {
    box->setPlaceHolder("name");
    tapBox();
    EXPECT_TRUE(impl()->getPlaceholderLabel()->isVisible());
    EXPECT_FALSE(impl()->getTextLabel()->isVisible());
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    ge::keyboard::typeText(platformView(), "ab");
    EXPECT_FALSE(impl()->getPlaceholderLabel()->isVisible());
    std::vector<std::string> shown;
    for (ge::Node* child : box->getChildren()) {
        auto* label = dynamic_cast<ge::Label*>(child);
        if (label && label->isVisible()) shown.push_back(label->getString());
    }
    EXPECT_EQ(shown, std::vector<std::string>{"\xE2\x97\x8F\xE2\x97\x8F"});
    ge::keyboard::deleteBackward(platformView());
    ge::keyboard::deleteBackward(platformView());
    EXPECT_TRUE(impl()->getPlaceholderLabel()->isVisible());
}

}  // namespace
