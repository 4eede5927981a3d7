// The text-field widget: length limit by characters, password mask, events
// one frame late and in order, caret placement, touch area and placeholder.
#include <gtest/gtest.h>

#include <string>

#include "../ui/UiFixture.h"
#include "core/IMEDispatcher.h"
#include "core/ObjectFactory.h"
#include "platform-linux/EglView.h"
#include "scene/Sprite.h"
#include "ui/TextField.h"

namespace {

using ge::ui::TextField;

// Tests the TextField widget, which wraps a text renderer and a caret sprite. The fixture's
// listener turns event types into words with name() and appends them to one string. Keys go
// through the platform view and change the text at once, but the events reach the listener when
// the next frame runs, so tests call stage->frame() before comparing them. Touches and direct
// attach calls decide whether the field receives keys.
const char* name(TextField::EventType type) {
    switch (type) {
        case TextField::EventType::ATTACH_WITH_IME: return "attach";
        case TextField::EventType::DETACH_WITH_IME: return "detach";
        case TextField::EventType::INSERT_TEXT: return "insert";
        case TextField::EventType::DELETE_BACKWARD: return "delete";
    }
    return "?";
}

class UiTextFieldTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        field = TextField::create("hint", "Thonburi", 12);
        ASSERT_NE(field, nullptr);
        // Turned off before the size is set, so that the 40 x 20 box holds and does not follow the
        // text. The overflow and touch tests count on these numbers.
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(ge::Size(40, 20));
        field->setPosition(ge::Vec2(32, 32));
        field->addEventListener([this](ge::Ref*, TextField::EventType type) { events += std::string(name(type)) + ";"; });
        scene->addChild(field);
        stage->frame();  // entered: the renderer is its own delegate now
    }
    // Goes to whatever is attached at the moment, so a test attaches the field before typing.
    void type(const std::string& text) { stage->view->getView()->insertText(text); }
    // Reads the renderer's label, so the result includes the mask or the placeholder. The widget's
    // getString() gives the entered text instead.
    std::string shown() const { return field->getTextFieldRenderer()->ge::Label::getString(); }

    TextField* field = nullptr;
};

TEST_F(UiTextFieldTest, MaxLengthCountsCharactersAndNeverSplitsOne) {
    struct Case {
        int max;
        const char* before;
        const char* typed;
        const char* after;
        const char* events;
    };
    // Row one: the limit is 5 and three characters are present, so two of "defg" fit. Row three:
    // one place is left, and the first three-byte character takes it whole while the second is
    // dropped. Row four keeps four two-byte characters, 8 bytes under a limit of 4.
    const Case cases[] = {
        {5, "abc", "defg", "abcde", "insert;"},
        {5, "abcde", "x", "abcde", ""},  // full: nothing inserted, no event
        {3, "ab", "\xE4\xB8\xAD\xE6\x96\x87", "ab\xE4\xB8\xAD", "insert;"},
        {4, "", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "insert;"},
    };
    field->setMaxLengthEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setMaxLength(c.max);
        field->setString(c.before);
        field->attachWithIME();
        // Delivers the attach event, so that clearing the string below leaves just what typing
        // causes.
        stage->frame();
        events.clear();
        type(c.typed);
        EXPECT_EQ(events, "");  // not while the key is handled
        stage->frame();
        EXPECT_EQ(field->getString(), c.after);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(UiTextFieldTest, PasswordMaskIsOneStyleCharacterPerCharacter) {
    field->setPasswordEnabled(true);
    field->setString("\xE4\xB8\xAD\xE6\x96\x87");  // two three-byte characters
    // Six bytes make two characters, hence two mask characters.
    EXPECT_EQ(shown(), "**");
    EXPECT_EQ(field->getString(), "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(field->getStringLength(), 2);

    field->setPasswordStyleText("ab");  // refused by the renderer, kept by the widget
    EXPECT_EQ(shown(), "**");
    EXPECT_STREQ(field->getPasswordStyleText(), "ab");
    // A single space is not accepted as the mask either, and the asterisks stay.
    field->setPasswordStyleText(" ");
    EXPECT_EQ(shown(), "**");
    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(), "##");

    // Typing and deleting keep the mask.
    field->attachWithIME();
    type("x");
    EXPECT_EQ(shown(), "###");
    // The key removes the "x" just typed, and the mask shrinks from three characters to two.
    stage->view->getView()->deleteBackward();
    EXPECT_EQ(shown(), "##");
}

TEST_F(UiTextFieldTest, SwitchingThePasswordModeMasksWhatIsAlreadyTyped) {
    field->setString("secret");
    EXPECT_EQ(shown(), "secret");
    field->setPasswordEnabled(true);
    EXPECT_EQ(shown(), "******");
    field->setPasswordEnabled(false);
    EXPECT_EQ(shown(), "secret");
    stage->frame();
    EXPECT_EQ(events, "");  // re-masking is not an edit
}

TEST_F(UiTextFieldTest, EventsArriveTheNextFrameInOrder) {
    field->attachWithIME();
    type("ab");
    stage->view->getView()->deleteBackward();
    // Three actions have taken place in this frame, and none has been reported yet.
    EXPECT_EQ(events, "");
    stage->frame();
    EXPECT_EQ(events, "attach;insert;delete;");
    events.clear();
    type("\n");  // ends the input: detach, no insert
    stage->frame();
    EXPECT_EQ(events, "detach;");
    EXPECT_EQ(field->getString(), "a");
    EXPECT_FALSE(stage->view->getView()->isFirstResponder());
}

TEST_F(UiTextFieldTest, TouchesAttachInsideAndDetachOutside) {
    // The field covers x 12..52, y 22..42.
    touch("began", 20, 30);
    touch("ended", 20, 30);
    // The dispatcher knows of the attachment at once, before the frame that delivers the event and
    // is run ahead of the caret check.
    EXPECT_EQ(ge::IMEDispatcher::getInstance()->getAttachedDelegate(),
              static_cast<ge::IMEDelegate*>(field->getTextFieldRenderer()));
    stage->frame();
    EXPECT_TRUE(field->getCursorSprite()->isVisible());
    // The point (2, 2) lies outside the box, so this touch ends the input.
    touch("began", 2, 2);
    touch("ended", 2, 2);
    stage->frame();
    EXPECT_EQ(ge::IMEDispatcher::getInstance()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(field->getCursorSprite()->isVisible());
    EXPECT_EQ(events, "attach;detach;");
}

TEST_F(UiTextFieldTest, AnEnlargedTouchAreaReplacesTheWidgetBounds) {
    field->setTouchAreaEnabled(true);
    // The area reaches 30 units each way from the origin, which is the box's lower left corner. It
    // extends past the box to the left and below, but covers the box's width only up to 30 of its
    // 40 units.
    field->setTouchSize(ge::Size(60, 60));  // around the node origin (anchor 0.5)
    const ge::Vec2 origin = field->convertToWorldSpace(ge::Vec2::ZERO);
    EXPECT_TRUE(field->hitTest(origin + ge::Vec2(-29, -29)));   // outside the 40 x 20 box
    // An offset of exactly 30 still hits, and 31 on the next check misses.
    EXPECT_TRUE(field->hitTest(origin + ge::Vec2(30, 30)));     // edge included
    EXPECT_FALSE(field->hitTest(origin + ge::Vec2(31, 0)));
    EXPECT_FALSE(field->hitTest(origin + ge::Vec2(35, 15)));    // inside the box, outside the area
    // An offset of -20 each way is outside the box but within the area, so the touch attaches the
    // field.
    touch("began", origin.x - 20, origin.y - 20);
    touch("ended", origin.x - 20, origin.y - 20);
    stage->frame();
    EXPECT_EQ(events, "attach;");
}

TEST_F(UiTextFieldTest, LeftAlignedOverflowKeepsTheEndVisible) {
    field->setTextVerticalAlignment(0);
    field->setString("MMMMMMMMMMMMMMMMMMMM");
    stage->frame();
    ge::Node* renderer = field->getTextFieldRenderer();
    const float w = renderer->getContentSize().width;
    ASSERT_GT(w, 40.0f);
    // The renderer is anchored at its left edge, so placing it at 40 - w puts the end of the text
    // on the box's right edge. With w = 100 it would sit at -60 and the first 60 units would lie
    // left of the box.
    EXPECT_FLOAT_EQ(renderer->getPosition().x, 40.0f - w);
    EXPECT_FLOAT_EQ(renderer->getAnchorPoint().x, 0.0f);
    // The caret stands 2 units past the end of the text: 40 + 2.
    EXPECT_FLOAT_EQ(field->getCursorSprite()->getPosition().x, 42.0f);
    // Top: the caret half its scaled height below the top.
    EXPECT_FLOAT_EQ(renderer->getPosition().y, 20.0f);
    // The caret's scaled height matches the font size of 12, so its centre is at 20 - 6 = 14.
    EXPECT_FLOAT_EQ(field->getCursorSprite()->getPosition().y, 20.0f - 12.0f / 2);

    field->setString("M");
    field->setTextHorizontalAlignment(1);
    field->setTextVerticalAlignment(2);
    stage->frame();
    const float small = renderer->getContentSize().width;
    EXPECT_FLOAT_EQ(renderer->getPosition().x, 20.0f);
    // Centred text reaches half its width to the right of the middle at 20, and the caret stands 2
    // units beyond that.
    EXPECT_FLOAT_EQ(field->getCursorSprite()->getPosition().x, 20.0f + small / 2 + 2);
    // Aligned to the bottom, the caret's centre is half its height of 12 above the lower edge.
    EXPECT_FLOAT_EQ(field->getCursorSprite()->getPosition().y, 6.0f);
}

TEST_F(UiTextFieldTest, DefaultsOfAFieldMadeWithoutArguments) {
    TextField* plain = TextField::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getCursorSprite()->getScaleY(), 10.0f / 30.0f);
    EXPECT_FALSE(plain->getCursorSprite()->isVisible());
    EXPECT_EQ(plain->getString(), "");
    // With nothing entered, the length is that of the placeholder, here 16 characters, although
    // getString() is empty.
    EXPECT_EQ(plain->getStringLength(), static_cast<int>(std::string("input words here").size()));
    EXPECT_EQ(plain->getDescription(), "TextField");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getStringLength(), 4);  // "hint"
    // The class has to be registered with the factory under this name. The cast gives null if
    // something else, or nothing, is made.
    ge::Ref* made = ge::ObjectFactory::getInstance()->createObject("TextField");
    EXPECT_NE(dynamic_cast<TextField*>(made), nullptr);
}

TEST_F(UiTextFieldTest, CloneKeepsTextLimitsAndListener) {
    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->setPasswordEnabled(true);
    // The limit is already on, so the six characters end up as "abc" in the copy.
    field->setString("abcdef");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "abc");
    EXPECT_EQ(copy->getMaxLength(), 3);
    EXPECT_TRUE(copy->isPasswordEnabled());
    EXPECT_EQ(copy->getPlaceHolder(), "hint");
    scene->addChild(copy);
    stage->frame();
    events.clear();
    // The copy is the one attached after the events were cleared, so the "attach;" below shows
    // that the listener was cloned along with the text and limits.
    copy->attachWithIME();
    stage->frame();
    EXPECT_EQ(events, "attach;");
}

}  // namespace
