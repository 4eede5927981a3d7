// The multi-line text view: runs that keep an inserted text move with the
// edits around them and go with an edit over them; marked text; the
// delete key on surrogate pairs; the keyboard's notifications.
#include <gtest/gtest.h>

#include "app/NotificationCenter.h"
#include "app/TextInputControl.h"
#include "views/TextView.h"
#include "views/Window.h"

using namespace platform::ui;

namespace {

std::u16string u16(const char* utf8) {
    std::u16string out;
    EXPECT_TRUE(platform::utf8ToUtf16(utf8, &out));
    return out;
}

TEST(TextView, RunsMoveWithEditsAroundThemAndGoWithEditsOverThem) {
    struct Case {
        const char* name;
        TextRange edit;
        const char16_t* replacement;
        std::vector<TextRange> runsAfter;
    } cases[] = {
        {"insert before", {0, 0}, u"xy", {{4, 2}, {7, 1}}},
        {"insert at a run's end", {4, 0}, u"x", {{2, 2}, {6, 1}}},
        {"insert inside a run", {3, 0}, u"x", {{6, 1}}},
        {"delete over a run's start", {1, 2}, u"", {{3, 1}}},
        {"delete between the runs", {4, 1}, u"", {{2, 2}, {4, 1}}},
        {"replace the whole text", {0, 7}, u"z", {}},
        {"range past the end is clamped", {6, 50}, u"!", {{2, 2}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = TextView::create({0, 0, 200, 40});
        // "ab" + [run "cd"] + "e" + [run "f"] + "g": runs at 2 and 5.
        view->setText(std::string("ab"));
        view->replaceRange({2, 0}, u"cd", {{{0, 2}, u":cd:"}});
        view->replaceRange({4, 0}, u"efg", {{{1, 1}, u":f:"}});
        ASSERT_EQ(view->plainText(), u"ab:cd:e:f:g");
        view->replaceRange(c.edit, c.replacement);
        std::vector<TextRange> ranges;
        for (const TextBackedRun& run : view->runs()) ranges.push_back(run.range);
        EXPECT_EQ(ranges, c.runsAfter);
        // A run outside the text or of no length is refused.
        view->replaceRange({0, 0}, u"", {{{0, 3}, u"bad"}});
        EXPECT_EQ(view->runs().size(), c.runsAfter.size());
    }
}

TEST(TextView, PlainTextOfARangeReadsOnlyWholeRuns) {
    auto view = TextView::create({0, 0, 200, 40});
    view->setText(u16("a😀b"));
    view->replaceRange({1, 2}, u16("😀"), {{{0, 2}, u"[smile]"}});
    EXPECT_EQ(view->plainText(), u"a[smile]b");
    EXPECT_EQ(view->plainText({0, 3}), u"a[smile]");
    // Half a run reads as its units.
    EXPECT_EQ(view->plainText({0, 2}), view->text().substr(0, 2));
    EXPECT_EQ(view->plainText({9, 9}), u"");
}

TEST(TextView, TypingMarkedTextAndTheDeleteKey) {
    Application::shared().reset();
    Application::shared().setMainScreenBounds({0, 0, 320, 480});
    std::vector<std::pair<std::string, Rect>> posted;
    int token = 0;
    for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification})
        platform::NotificationCenter::defaultCenter().addObserver(&token, name, [&](const platform::Notification& note) {
            posted.emplace_back(note.name, KeyboardInfo::from(note).frameEnd);
        });

    auto view = TextView::create({0, 0, 200, 40});
    EXPECT_FALSE(view->insertText("a"));  // not editing
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_EQ(TextView::firstResponder(), view.get());
    EXPECT_TRUE(view->insertText("ab"));
    view->setMarkedText("n");
    view->setMarkedText("ni");
    EXPECT_EQ(view->utf8Text(), "abni");
    ASSERT_TRUE(view->markedTextRange());
    EXPECT_EQ(*view->markedTextRange(), (TextRange{2, 2}));
    view->unmarkText();
    EXPECT_FALSE(view->markedTextRange());
    EXPECT_EQ(view->utf8Text(), "abni");

    // The delete key takes a surrogate pair whole, a lone surrogate alone.
    view->setText(u"x\xD83D\xDE00\xDE00");
    EXPECT_TRUE(view->deleteBackward());
    EXPECT_EQ(view->text(), u"x\xD83D\xDE00");
    EXPECT_TRUE(view->deleteBackward());
    EXPECT_EQ(view->text(), u"x");
    view->setSelectedRange({0, 0});
    EXPECT_FALSE(view->deleteBackward());

    // A custom input view's height is the keyboard's, posted on reload.
    auto keys = View::create({0, 0, 320, 100});
    view->setInputView(keys.get());
    view->reloadInputViews();
    view->resignFirstResponder();
    EXPECT_EQ(TextView::firstResponder(), nullptr);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[0], (std::pair<std::string, Rect>{kKeyboardWillShowNotification, {0, 264, 320, 216}}));
    EXPECT_EQ(posted[1], (std::pair<std::string, Rect>{kKeyboardWillShowNotification, {0, 380, 320, 100}}));
    EXPECT_EQ(posted[2].first, kKeyboardWillHideNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(&token);
    Application::shared().reset();
}

}  // namespace
