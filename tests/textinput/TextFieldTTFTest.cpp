// The keyboard-bound editable label: insertion up to a newline, backspace by
// whole characters, masking, placeholder display, delegate vetoes and the
// keyboard, with text typed through the platform view.
#include <gtest/gtest.h>

#include <string>

#include "../ui/UiFixture.h"
#include "core/IMEDispatcher.h"
#include "platform-linux/EglView.h"
#include "text/TextFieldTTF.h"

namespace {

using ge::Color4B;
using ge::TextFieldTTF;

// Runs a TextFieldTTF inside a live scene and compares three things: the entered text, the string
// and colour the label displays, and the order of delegate calls. Recorder is the delegate:
// attach, detach, insert and delete append to one log, and its flags decide what the callbacks
// return. The fixture builds a field, hooks the recorder to it and puts it in the scene. Text
// comes in through the platform view, which needs the field attached first, or by direct calls on
// the field.
class Recorder : public ge::TextFieldDelegate {
public:
    std::string log;
    bool vetoInsert = false, vetoNewline = false, vetoDelete = false, drawsItself = false;
    // The comma operator appends to the log first and then yields false, which lets the attach go
    // ahead.
    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return log += "attach;", false; }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return log += "detach;", false; }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override {
        const std::string s(text, length);
        log += "insert[" + s + "];";
        // A newline is offered in a call of its own, apart from the text before it, so the two
        // flags can refuse one and accept the other.
        return s == "\n" ? vetoNewline : vetoInsert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        // The bytes passed are those about to be removed, so a two-byte character appears in the
        // log as both bytes in one entry.
        log += "delete[" + std::string(text, length) + "];";
        return vetoDelete;
    }
    bool onVisit(TextFieldTTF*, ge::Renderer*, const ge::Mat4&, uint32_t) override { return drawsItself; }
};

class TextFieldTTFTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        field = TextFieldTTF::textFieldWithPlaceHolder("name", "Thonburi", 20);
        ASSERT_NE(field, nullptr);
        field->setDelegate(&recorder);
        scene->addChild(field);
    }
    // Unhooks the recorder before the base teardown, so nothing the field does from then on
    // reaches it. This uses the field pointer, so a test that destroys the field has to put a
    // valid one in its place.
    void TearDown() override {
        field->setDelegate(nullptr);
        UiTest::TearDown();
    }
    // What the label shows, not the entered text.
    std::string shown() const { return field->ge::Label::getString(); }
    // The qualified call takes the Label version, so the result is the colour in use, which is the
    // placeholder's while the placeholder is displayed.
    Color4B shownColor() const { return field->ge::Label::getTextColor(); }
    ge::EglView* platformView() const { return stage->view->getView(); }

    TextFieldTTF* field = nullptr;
    Recorder recorder;
};

const Color4B kPlaceholderGrey{127, 127, 127, 255};

TEST_F(TextFieldTTFTest, StartsWithThePlaceholderAndOpensTheKeyboardOnAttach) {
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(shownColor(), kPlaceholderGrey);
    // The placeholder is display only and does not count as entered text.
    EXPECT_EQ(field->getString(), "");
    EXPECT_FALSE(platformView()->isFirstResponder());
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(field->isAttachedWithIME());
    EXPECT_TRUE(platformView()->isFirstResponder());
    EXPECT_TRUE(field->detachWithIME());
    EXPECT_FALSE(platformView()->isFirstResponder());
    EXPECT_EQ(recorder.log, "attach;detach;");
}

TEST_F(TextFieldTTFTest, InsertionStopsAtTheNewlineAndDetaches) {
    struct Case {
        const char* typed;
        bool vetoNewline;
        const char* text;
        const char* log;
        bool attachedAfter;
    };
    // Row one traced: "ab" is inserted, the newline is offered and not vetoed, the field detaches
    // and "cd" is dropped. In row three the veto refuses the newline, so there is no detach and
    // the field stays attached.
    const Case cases[] = {
        {"ab\ncd", false, "ab", "insert[ab];insert[\n];detach;", false},
        {"\n", false, "", "insert[\n];detach;", false},
        {"\n", true, "", "insert[\n];", true},
        {"xy", false, "xy", "insert[xy];", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The rows share one field, so the text left by the previous row has to go first.
        field->setString("");
        ASSERT_TRUE(field->attachWithIME());
        // Attaching has just logged "attach;", so the log is cleared after it, not before.
        recorder.log.clear();
        recorder.vetoNewline = c.vetoNewline;
        platformView()->insertText(c.typed);
        EXPECT_EQ(field->getString(), c.text);
        EXPECT_EQ(recorder.log, c.log);
        EXPECT_EQ(field->isAttachedWithIME(), c.attachedAfter);
        EXPECT_EQ(platformView()->isFirstResponder(), c.attachedAfter);
        // Rows that end attached are detached here, so that the next row's attach starts from the
        // same state.
        if (field->isAttachedWithIME()) field->detachWithIME();
    }
}

TEST_F(TextFieldTTFTest, AVetoedInsertionChangesNothingAndDropsTheNewlineAfterIt) {
    ASSERT_TRUE(field->attachWithIME());
    recorder.vetoInsert = true;
    recorder.log.clear();
    // The length counts "ab" and the newline without the terminator. The refused "ab" ends the
    // call: no insert entry for the newline follows, and the field stays attached.
    field->insertText("ab\n", 3);
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(recorder.log, "insert[ab];");
    EXPECT_TRUE(field->isAttachedWithIME());
}

TEST_F(TextFieldTTFTest, BackspaceRemovesWholeCharacters) {
    ASSERT_TRUE(field->attachWithIME());
    // Three bytes but two characters, since the second character takes the bytes C3 A9. The count
    // below is therefore 2.
    field->insertText("a\xC3\xA9", 3);  // a, e acute
    EXPECT_EQ(field->getCharCount(), 2);
    recorder.log.clear();
    platformView()->deleteBackward();
    EXPECT_EQ(recorder.log, "delete[\xC3\xA9];");
    EXPECT_EQ(field->getString(), "a");
    EXPECT_EQ(field->getCharCount(), 1);

    recorder.vetoDelete = true;
    // The veto leaves the text as it was, although the delegate is asked.
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "a");
    recorder.vetoDelete = false;

    // The last character: an empty label in the text colour, no placeholder.
    field->setTextColor(Color4B(10, 200, 30, 255));
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(shownColor(), Color4B(10, 200, 30, 255));
    recorder.log.clear();
    field->deleteBackward();  // nothing left: the delegate is not asked
    EXPECT_EQ(recorder.log, "");

    // Detached and emptied: the placeholder comes back.
    field->detachWithIME();
    field->setString("");
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(shownColor(), kPlaceholderGrey);
}

TEST_F(TextFieldTTFTest, SecureEntryShowsOneBulletPerByte) {
    const std::string han = "\xE4\xB8\xAD";  // one three-byte character
    field->setString(han);
    EXPECT_EQ(shown(), han);
    field->setSecureTextEntry(true);
    // Each bullet is itself three bytes, E2 80 A2. The single character has three bytes, so three
    // bullets are displayed, while the character count stays 1.
    EXPECT_EQ(shown(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    // Masking changes the display alone; the entered text can still be read back.
    EXPECT_EQ(field->getString(), han);
    EXPECT_EQ(field->getCharCount(), 1);
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), han);
}

TEST_F(TextFieldTTFTest, ColoursApplyOnlyToWhatIsShown) {
    field->setTextColor(Color4B(255, 0, 0, 255));  // empty: placeholder still grey
    EXPECT_EQ(shownColor(), kPlaceholderGrey);
    // A Color3B has no alpha, and the field fills in 255.
    field->setPlaceHolderColor(ge::Color3B(0, 0, 255));
    EXPECT_EQ(shownColor(), Color4B(0, 0, 255, 255));
    field->setString("hi");
    EXPECT_EQ(shownColor(), Color4B(255, 0, 0, 255));
    field->setPlaceHolderColor(Color4B(0, 255, 0, 255));  // text shown: no change
    EXPECT_EQ(shownColor(), Color4B(255, 0, 0, 255));
    // The new placeholder colour is stored even though the text on display keeps its own.
    EXPECT_EQ(field->getPlaceHolderColor(), Color4B(0, 255, 0, 255));
    field->setPlaceHolder("other");
    EXPECT_EQ(shown(), "hi");
    // Emptying the field brings up the placeholder that was set while "hi" was displayed.
    field->setString("");
    EXPECT_EQ(shown(), "other");
}

TEST_F(TextFieldTTFTest, DelegateDrawingSuppressesTheLabel) {
    field->setPlaceHolder("MMMM");
    field->setPlaceHolderColor(Color4B::WHITE);
    field->setPosition(32, 32);
    auto litPixels = [&] {
        stage->frame();
        int lit = 0;
        const std::vector<uint8_t> px = stage->pixels();
        // Pixels are four bytes each, so a step of 4 reads the first channel of each one, and a
        // value above 128 counts as lit. White text makes that channel high.
        for (size_t i = 0; i < px.size(); i += 4) lit += px[i] > 128;
        return lit;
    };
    // Measured first with the label drawn, so that the zero below can be put down to the delegate.
    EXPECT_GT(litPixels(), 20);
    recorder.drawsItself = true;
    EXPECT_EQ(litPixels(), 0);
}

TEST_F(TextFieldTTFTest, PlatformViewRefusesIllFormedTextAndCommitsComposedText) {
    ASSERT_TRUE(field->attachWithIME());
    platformView()->insertText("ok");
    platformView()->insertText("\xC3");              // cut short
    platformView()->insertText("\xED\xA0\x80");      // a surrogate
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape. The whole string is refused, so the valid a and b do not arrive either.
    platformView()->insertText("a\xFF" "b");         // a byte never in UTF-8
    EXPECT_EQ(field->getString(), "ok");
    platformView()->setMarkedText("\xE4\xB8");  // composing: nothing reaches the field
    platformView()->setMarkedText("\xE4\xB8\xAD");
    EXPECT_EQ(field->getString(), "ok");
    // Ends the composition and hands the last marked text, the complete three-byte character, to
    // the field.
    platformView()->unmarkText();
    EXPECT_EQ(field->getString(), "ok\xE4\xB8\xAD");
}

TEST_F(TextFieldTTFTest, DestroyingTheAttachedFieldLeavesNothingAttached) {
    ASSERT_TRUE(field->attachWithIME());
    // Unhooked first, so the field's removal and destruction log nothing.
    field->setDelegate(nullptr);
    field->removeFromParent();
    // The pool still holds it until the frame ends.
    stage->frame();
    EXPECT_EQ(ge::IMEDispatcher::getInstance()->getAttachedDelegate(), nullptr);
    // The old pointer is dangling by now, and TearDown calls through it, so a new field takes its
    // place.
    field = TextFieldTTF::textFieldWithPlaceHolder("", "Thonburi", 20);
    platformView()->deleteBackward();  // nothing attached: no effect
}

}  // namespace
