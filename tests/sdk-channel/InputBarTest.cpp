// The comment bar: its geometry, growth to four lines, the keys that send,
// the keyboards it switches and rides on, the touches it takes while
// editing, the emoji it inserts and the delete key's lengths (checked
// against Python's re as the oracle), and a composition left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ChannelTestSupport.h"
#include "app/DeviceInfo.h"
#include "app/NotificationCenter.h"
#include "app/TextInputControl.h"
#include "channel/usercentre/KSInputView.h"
#include "foundation/Json.h"
#include "views/Clock.h"
#include "views/ViewDriver.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace {

// The expected bar heights are built from this value: an editing bar with one line is 20 + 25 = 45
// high.
constexpr double kLine = 20;  // the fake measurer's line
constexpr double kCharWidth = 10;

// Lines of kLine; characters kCharWidth wide, wrapped at the width; an
// empty string is one line, as the platform measures it.
ui::Size fakeMeasure(const std::string& text, const ui::Font&, double maxWidth, int) {
    // Width is counted in UTF-16 units, so an emoji made of a surrogate pair is 20 wide, not 10.
    std::u16string units;
    platform::utf8ToUtf16(text, &units);
    double lines = 1, width = 0;
    for (char16_t unit : units) {
        if (unit == u'\n') {
            ++lines;
            width = 0;
            continue;
        }
        // The wrap comes before the unit that would pass the edge. At a width of 25 two characters
        // fit and the third starts line two, because 20 + 10 is more than 25. A maxWidth of 0 or
        // less means no wrapping.
        if (maxWidth > 0 && width + kCharWidth > maxWidth) {
            ++lines;
            width = 0;
        }
        width += kCharWidth;
    }
    return {width, lines * kLine};
}

// Counts what the bar tells its delegate and decides through allowBegin whether editing may start.
// A refused begin is counted as well, since the count goes up before the answer is given.
struct Recorder : KSInputViewDelegate {
    int begins = 0, ends = 0, changes = 0, sends = 0;
    bool allowBegin = true;
    bool inputViewShouldBeginEditing(KSInputView*) override {
        ++begins;
        return allowBegin;
    }
    void inputViewDidEndEditing(KSInputView*) override { ++ends; }
    void inputViewDidChange(KSInputView*) override { ++changes; }
    void inputViewDidClickSendButton(KSInputView*) override { ++sends; }
};

// A failed conversion marks the test as failed but does not stop it; the caller gets whatever was
// converted.
std::u16string u16(const std::string& utf8) {
    std::u16string out;
    EXPECT_TRUE(platform::utf8ToUtf16(utf8, &out));
    return out;
}

// Puts a bar at the bottom of a 375 by 667 page, above a button that stands in for a list.
// Measurer, clock and screen size are all fixed here, so the tests can expect exact frames.
class InputBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The device info is shared by the whole process. It is saved before the first change and
        // put back at the end of TearDown, so the insets a test sets do not reach the next one.
        savedDevice = platform::DeviceInfo::current();
        platform::DeviceInfo::current().systemVersion = "13.0";
        platform::DeviceInfo::current().bottomSafeAreaInset = 0;
        // Set before any view is created, so that no layout uses another measurer.
        ui::setTextMeasurer(fakeMeasure);
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ui::Application::shared().setMainScreenBounds({0, 0, 375, 667});
        window = ui::Window::create({0, 0, 375, 667});
        ui::Application::shared().addWindow(window.get());
        window->makeKeyAndVisible();
        page = ui::View::create({0, 0, 375, 667});
        window->addSubview(page.get());
        list = ui::Button::create({0, 0, 375, 400});
        // Counts the taps that get through to the list, which is how a test tells a tap the bar
        // took from one it let pass.
        list->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { ++listTaps; });
        page->addSubview(list.get());
        bar = KSInputView::create({0, 667 - 44, 375, 44});
        // The bar is given the address of a member declared after it, which is therefore destroyed
        // before it. TearDown lets the bar go while the recorder still exists.
        bar->delegate = &recorder;
        page->addSubview(bar.get());
    }
    void TearDown() override {
        // Editing ends while the window, the page and the recorder are still there, since ending
        // it moves the bar and calls the delegate.
        if (bar) bar->resignFirstResponder();
        bar = nullptr;
        page = nullptr;
        list = nullptr;
        window = nullptr;
        ui::Application::shared().reset();
        ui::Clock::shared().reset();
        ui::setTextMeasurer(nullptr);
        platform::NotificationCenter::defaultCenter().removeAllObservers();
        platform::DeviceInfo::current() = savedDevice;
    }
    // One second on the test clock, enough for the keyboard and the bar to reach their final
    // places.
    void settle() { ui::Clock::shared().advance(1); }
    // Inserts one byte at a time, as single key presses. It therefore suits ASCII only; a
    // character of several bytes would be cut up, and the tests insert such text in one call.
    void type(const std::string& text) {
        for (char c : text) bar->textView()->insertText(std::string(1, c));
    }
    platform::DeviceInfo savedDevice;
    ge::RefPtr<ui::Window> window;
    ge::RefPtr<ui::View> page;
    ge::RefPtr<ui::Button> list;
    ge::RefPtr<KSInputView> bar;
    Recorder recorder;
    int listTaps = 0;
};

TEST_F(InputBarTest, IdleGeometryWhateverTheText) {
    EXPECT_EQ(bar->keyboardType(), KSInputView::kSystemKeyboard);
    EXPECT_TRUE(bar->keepsPreModeTextViewWillEdited());
    EXPECT_EQ(bar->emojiImageName(), "ks_tab_emoji0.png");
    std::vector<std::string> order;
    for (auto& view : bar->subviews()) order.push_back(view->accessibilityId());
    EXPECT_EQ(order, (std::vector<std::string>{"bgView", "textView", "emojiBtn", "sendBtn"}));
    EXPECT_EQ(bar->textView()->placeholder(), "请输入评论内容");
    EXPECT_EQ(bar->textView()->returnKeyType(), 7);
    EXPECT_FALSE(bar->textView()->isReturnKeyEnabled());

    // The text view is 271 wide, so 300 characters need 12 lines of 27. An idle bar stays 44 high
    // all the same; only editing lets it grow.
    bar->textView()->setText(std::string(300, 'x'));
    bar->layoutSubviews();
    EXPECT_EQ(bar->heightThatFits(), 44);
    // The frames are worked out from the right edge: the send button starts at 375 - 55 = 320, the
    // emoji button 29 before it at 291, and the text view takes the rest less 10 at each side,
    // 271.
    EXPECT_EQ(bar->sendBtn()->frame(), (ui::Rect{375 - 55, 7.5, 50, 24}));
    EXPECT_EQ(bar->emojiBtn()->frame(), (ui::Rect{375 - 55 - 29, 7.5, 24, 24}));
    EXPECT_EQ(bar->textView()->frame(), (ui::Rect{10, 12.5, 375 - 55 - 29 - 20, 19}));
    EXPECT_EQ(bar->bgView()->frame(), (ui::Rect{10, 5, 375 - 55 - 29 - 20, 34}));
    // A bar lower than 25 gives its text view the whole height.
    bar->setFrame({0, 0, 200, 20});
    // The text view normally gets the bar's height less 25, as 44 gives 19. Here that would be -5,
    // so the full 20 is used instead.
    EXPECT_EQ(bar->frameTextView().height, 20);
    // The emoji button takes touches 20 points to its sides, 12 above.
    EXPECT_TRUE(bar->emojiBtn()->pointInside({-19, -11}));
    // The 20 points to the left end between -19 and -21. The button's frame stays 24 wide; only
    // its touch area is larger.
    EXPECT_FALSE(bar->emojiBtn()->pointInside({-21, 0}));
    EXPECT_EQ(bar->topLineRect(), (ui::Rect{0, 0, 200, 1}));
    // The white filler runs from the bar's bottom to the screen's.
    EXPECT_EQ(bar->bottomBGView()->frame(), (ui::Rect{0, 20, 200, 647}));
}

TEST_F(InputBarTest, GrowsUpwardsToFourLinesAndSends) {
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    EXPECT_FALSE(bar->keepsPreModeTextViewWillEdited());
    settle();
    // Taken once, with the keyboard already up. Each step must keep this bottom edge, so all
    // growth moves the top edge.
    const double bottom = bar->frame().maxY();
    const double width = bar->textView()->frame().width;
    // Cut down to whole characters, as the measurer wraps: a width of 271 holds 27.
    const int perLine = int(width / kCharWidth);
    // Heights for n lines are 20n, plus 5 between lines, plus 25. Two lines give 40 + 5 + 25 = 70
    // and four give 80 + 15 + 25 = 120. The last step has nine lines of text and must stay at 120.
    struct Step {
        int characters;
        double height;
    } steps[] = {
        {1, kLine + 25},
        {perLine, kLine + 25},
        {perLine + 1, 2 * kLine + 5 + 25},
        {3 * perLine + 1, 4 * kLine + 15 + 25},
        {9 * perLine, 4 * kLine + 15 + 25},
    };
    int typed = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.characters);
        // The step's count is a total, so only the difference is typed. With 27 to a line the
        // second step adds 26 characters and the third just one, the one that starts a new line.
        type(std::string(size_t(step.characters - typed), 'a'));
        typed = step.characters;
        settle();
        EXPECT_EQ(bar->frame().height, step.height);
        EXPECT_EQ(bar->frame().maxY(), bottom);
        EXPECT_EQ(bar->textView()->frame(), bar->frameTextView());
    }
    // Past four lines the text scrolls inside.
    EXPECT_GT(bar->textView()->contentOffset(), 0);
    EXPECT_GT(recorder.changes, 0);

    // The return key sends and never breaks the line; so do the send
    // button and the emoji keyboard's send key. The bar keeps the text.
    const std::string before = bar->plainText();
    bar->textView()->pressReturn();
    bar->sendBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    // The switch must come before the next line, which taps the send key of the emoji keyboard.
    bar->changeKeyboardTo(KSInputView::kEmojiKeyboard);
    bar->stickerKeyboard()->sendButton()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder.sends, 3);
    EXPECT_EQ(bar->plainText(), before);
    EXPECT_EQ(bar->plainText().find('\n'), std::string::npos);

    // Clearing empties the text and ends editing: 44 at the bottom.
    bar->clearText();
    settle();
    EXPECT_EQ(bar->plainText(), "");
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 667 - 44, 375, 44}));
    // One end only, the one from clearing. The change of keyboard before it must not count as an
    // end of editing.
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(InputBarTest, KeyboardsSwitchAndTheBarRidesOnThem) {
    std::vector<double> shownHeights;
    int hides = 0;
    // Both callbacks hold references to locals of this test. They are removed at its end, before
    // TearDown ends editing and could hide a keyboard again.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ui::kKeyboardWillShowNotification,
        [&](const platform::Notification& note) { shownHeights.push_back(ui::KeyboardInfo::from(note).frameEnd.height); });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ui::kKeyboardWillHideNotification, [&](const platform::Notification&) { ++hides; });

    // One tap from idle opens the emoji keyboard; the next the system's.
    bar->emojiBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_TRUE(bar->isFirstResponder());
    EXPECT_EQ(bar->keyboardType(), KSInputView::kEmojiKeyboard);
    EXPECT_EQ(bar->emojiImageName(), "ks_tab_emoji1.png");
    EXPECT_EQ(bar->textView()->inputView(), bar->stickerKeyboard());
    ASSERT_FALSE(shownHeights.empty());
    EXPECT_EQ(shownHeights.back(), ui::EmojiKeyboard::fittingHeight());
    // An empty text counts as one line while editing, so the bar is 45 high and not its idle 44.
    // With the emoji keyboard up its top is at 667 - 216 - 45 = 406.
    const double h = bar->heightThatFits();
    EXPECT_EQ(h, kLine + 25);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 667 - 216 - h, 375, h}));
    // The filler sits just below the bar, down to the screen's bottom.
    auto& siblings = page->subviews();
    // The list, the filler and the bar. The filler is a sibling of the bar, not a child, and is in
    // the page only while the bar is being edited.
    ASSERT_EQ(siblings.size(), 3u);
    EXPECT_EQ(siblings[1].get(), bar->bottomBGView());
    EXPECT_EQ(siblings[2].get(), bar.get());
    EXPECT_EQ(bar->bottomBGView()->frame().y, bar->frame().maxY());

    // A null inputView stands for the system keyboard. The switch announces a new keyboard height
    // without a hide in between, which is why only one hide is counted further down.
    bar->emojiBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(bar->keyboardType(), KSInputView::kSystemKeyboard);
    EXPECT_EQ(bar->emojiImageName(), "ks_tab_emoji0.png");
    EXPECT_EQ(bar->textView()->inputView(), nullptr);
    EXPECT_EQ(shownHeights.back(), ui::KeyboardInfo::kSystemKeyboardHeight);

    // While editing, a tap on the list above reaches only the bar, which
    // ends editing: idle again, 44 high at the bottom, no keyboard.
    ui::ViewDriver driver;
    driver.tapAt({100, 100});
    settle();
    EXPECT_EQ(listTaps, 0);
    EXPECT_FALSE(bar->isFirstResponder());
    // After editing the type is kNoKeyboard, whereas a new bar starts with kSystemKeyboard. Both
    // are idle states.
    EXPECT_EQ(bar->keyboardType(), KSInputView::kNoKeyboard);
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 667 - 44, 375, 44}));
    EXPECT_EQ(bar->bottomBGView()->superview(), nullptr);
    EXPECT_EQ(hides, 1);
    EXPECT_EQ(recorder.ends, 1);
    // The same point again, now that the bar is idle: the list gets its tap, so the bar gives up
    // outside touches as soon as editing ends.
    driver.tapAt({100, 100});
    EXPECT_EQ(listTaps, 1);

    // Another text view's keyboard does not move the bar.
    auto other = ui::TextView::create({0, 0, 100, 40});
    page->addSubview(other.get());
    ASSERT_TRUE(other->becomeFirstResponder());
    settle();
    EXPECT_EQ(bar->frame(), (ui::Rect{0, 667 - 44, 375, 44}));
    other->resignFirstResponder();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// The keyboard's height counts from the bottom of the screen, while the bar's frame counts within
// the page. A page that ends 667 - 618 = 49 higher needs that much added back: 618 - 216 - 45 + 49
// = 406, the same place as on a full page. An inset of 34 raises the allowance to 83.
TEST_F(InputBarTest, TheTabBarAllowanceOnAShorterPage) {
    struct Case {
        const char* name;
        double pageHeight, inset;
        double allowance;
    } cases[] = {
        {"full screen", 667, 0, 0},
        {"above a tab bar", 618, 0, 49},
        {"above a tab bar, home indicator", 618, 34, 83},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::DeviceInfo::current().bottomSafeAreaInset = c.inset;
        page->setFrame({0, 0, 375, c.pageHeight});
        // One bar serves all the cases, so it is put at the bottom of the resized page before
        // editing starts.
        bar->setFrame({0, c.pageHeight - 44, 375, 44});
        ASSERT_TRUE(bar->textView()->becomeFirstResponder());
        settle();
        const double h = bar->heightThatFits();
        EXPECT_EQ(bar->frame().y, c.pageHeight - 216 - h + c.allowance);
        bar->resignFirstResponder();
        settle();
        // Back in idle the bar rests above the inset. In the last case its top is at 618 - 44 - 34
        // = 540.
        EXPECT_EQ(bar->frame(), (ui::Rect{0, c.pageHeight - 44 - c.inset, 375, 44}));
    }
}

TEST_F(InputBarTest, RefusedBeginLeavesTheBarIdle) {
    recorder.allowBegin = false;
    EXPECT_FALSE(bar->textView()->becomeFirstResponder());
    // The delegate is asked exactly once. Its refusal stops the text view from becoming first
    // responder, and without that typed text is not accepted either.
    EXPECT_EQ(recorder.begins, 1);
    EXPECT_FALSE(bar->isFirstResponder());
    EXPECT_FALSE(bar->textView()->insertText("a"));
    EXPECT_EQ(bar->plainText(), "");
}

TEST_F(InputBarTest, EmojiGoInAtTheCaretAndDeleteKeysMatchTheOracle) {
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    type("ab");
    // Between the two letters, so that an insert at the end of the text would show.
    bar->textView()->setSelectedRange({1, 0});
    bar->emojiKeyboardDidSelectEmoji(bar->stickerKeyboard() ? bar->stickerKeyboard() : nullptr, "👍🏽");
    EXPECT_EQ(bar->plainText(), "a👍🏽b");
    // The thumb and its skin tone are two code points of two UTF-16 units each, so the caret moves
    // from 1 to 5. An empty emoji, inserted next, changes nothing.
    EXPECT_EQ(bar->textView()->selectedRange(), (ui::TextRange{5, 0}));
    bar->emojiKeyboardDidSelectEmoji(nullptr, "");
    EXPECT_EQ(bar->plainText(), "a👍🏽b");

    // The delete table: the caret (or selection) and the text before and
    // after; the length removed comes from Python's re.
    struct Case {
        const char* name;
        std::u16string text;
        size_t caret;
        size_t selection = 0;
    };
    // The flag and the toned thumb are 4 units long, the heart with its FE0F and the single emoji
    // 2. Taking the first 2 units of the flag gives half of it, one regional indicator.
    const std::u16string flag = u16("🇨🇳"), skin = u16("👍🏽"), fe0f = u16("❤️"), single = u16("😀");
    const Case cases[] = {
        {"flag", u"a" + flag, 5},
        {"two flags", flag + flag, 8},
        {"flags after a letter", u"a" + flag + flag + flag.substr(0, 2) + flag, 11},
        {"flags after a letter, at the end", u"a" + flag + flag.substr(0, 2) + flag, 11},
        {"emoji run after a letter", u"a" + skin + fe0f + single + skin.substr(0, 2) + u"\uFE0F", 12},
        {"three regional indicators", flag + flag.substr(0, 2), 6},
        {"skin tone", u"x" + skin, 5},
        {"FE0F", u"x" + fe0f, 3},
        {"BMP emoji", u"x\u2600", 2},
        {"single astral emoji", u"x" + single, 3},
        {"emoji before its skin tone", skin, 2},
        {"lone high surrogate", u"a\xD83D", 2},
        {"lone low surrogate", u"a\xDE00", 2},
        {"astral not an emoji", u"a\U0001D49C", 3},
        {"letter", u"ab", 2},
        {"letter after emoji", single + u"b", 3},
        {"caret mid text", single + u"b" + single, 2},
        {"at the start", u"ab", 0},
        {"selection over emoji", u"a" + flag + skin + u"b", 1, 8},
        {"selection from the start", skin + u"cd", 0, 5},
    };
    std::string json = "[";
    for (const Case& c : cases) {
        json += std::string(json.size() > 1 ? "," : "") + "{\"units\":[";
        // The units are passed as numbers, not as text, because the lone surrogates among the
        // cases have no valid UTF-8 form.
        for (size_t i = 0; i < c.text.size(); ++i) json += (i ? "," : "") + std::to_string(unsigned(c.text[i]));
        json += "],\"caret\":" + std::to_string(c.caret) + "}";
    }
    json += "]";
    ge::test::TempDir temp;
    std::string input = temp.write("cases.json", json);
    // Needs python3 on the machine that runs the tests. The script reads the cases from its
    // standard input.
    auto oracle = channeltest::runCommand("python3 " + std::string(GE_TEST_FIXTURES) +
                                          "/channel/delete_oracle.py < " + input);
    ASSERT_EQ(oracle.status, 0);
    std::vector<size_t> expected;
    // One length per line, in the order of the cases; a line counts only with its line break. The
    // size check after this comes before the list is indexed.
    for (size_t at = 0, end; (end = oracle.output.find('\n', at)) != std::string::npos; at = end + 1)
        expected.push_back(size_t(std::stoul(oracle.output.substr(at, end - at))));
    ASSERT_EQ(expected.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The length function is checked by itself first and then through the bar's delete key, so
        // a failure shows which of the two is wrong. It knows only the caret; the selection is the
        // bar's business.
        EXPECT_EQ(ks_emoji::deleteLengthBefore(c.text, c.caret), expected[i]);
        bar->textView()->setText(c.text);
        // The text has to be set first, since the range refers to it.
        bar->textView()->setSelectedRange({c.caret, c.selection});
        bar->emojiKeyboardDidClickDelete(nullptr);
        std::u16string left = c.text;
        // With a selection only the selected units go, and the oracle's length plays no part.
        // Removing 8 units from position 1 takes the flag and the thumb and leaves "ab".
        if (c.selection > 0) left.erase(c.caret, c.selection);
        else left.erase(c.caret - expected[i], expected[i]);
        EXPECT_EQ(bar->textView()->text(), left);
        // The caret ends where the removed part began: at the start of a selection, or the removed
        // length before the old caret.
        EXPECT_EQ(bar->textView()->selectedRange().location, c.selection > 0 ? c.caret : c.caret - expected[i]);
    }
}

TEST_F(InputBarTest, ACompositionIsLeftAloneUntilCommitted) {
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    type("a");
    bar->emojiKeyboardDidSelectEmoji(nullptr, "😀");
    // The insert was re-rendered as plain text at once.
    EXPECT_TRUE(bar->textView()->runs().empty());
    bar->textView()->setMarkedText("ni");
    bar->textView()->setMarkedText("nih");
    ASSERT_TRUE(bar->textView()->markedTextRange());
    // The letter takes one unit and the emoji two, so the composition starts at 3. The second call
    // replaced "ni" instead of adding to it, which leaves a length of 3.
    EXPECT_EQ(*bar->textView()->markedTextRange(), (ui::TextRange{3, 3}));
    // Layout may render the text anew, and doing so during a composition would lose the marked
    // range or move the caret. Both must come through unchanged.
    bar->layoutSubviews();
    EXPECT_EQ(*bar->textView()->markedTextRange(), (ui::TextRange{3, 3}));
    EXPECT_EQ(bar->textView()->selectedRange(), (ui::TextRange{6, 0}));
    // Committed: typed text replaces the composition.
    EXPECT_TRUE(bar->textView()->insertText("你好"));
    EXPECT_FALSE(bar->textView()->markedTextRange());
    EXPECT_EQ(bar->plainText(), "a😀你好");
    // The two characters take one unit each and replace the three marked letters, so the caret
    // goes back from 6 to 5.
    EXPECT_EQ(bar->textView()->selectedRange(), (ui::TextRange{5, 0}));
}

}  // namespace
