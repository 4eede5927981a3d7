/*
 * Lets the player edit a comment in a bar that resizes with its text and moves with the keyboard.
 * Typing and the emoji keyboard both end in textViewDidChange, which normalises the text, computes
 * the height and moves the top edge while the bottom edge stays put. Keyboard notifications and
 * the end of editing place the bar again from its superview's height. These paths share
 * _keepsPreMode: while it is true heightThatFits gives the idle height, so it has to be switched
 * before the heights are computed. The helpers at the top decide how many UTF-16 units one press
 * of the emoji keyboard's delete key removes.
 */
#include "channel/usercentre/KSInputView.h"

#include <algorithm>
#include <cstdlib>

#include "app/DeviceInfo.h"
#include "app/TextInputControl.h"
#include "channel/core/KSViewHelpers.h"
#include "views/Window.h"

namespace ui = platform::ui;

namespace ks_emoji {

namespace {

// UTF-16 writes code points above U+FFFF as a high unit followed by a low one; these two ranges do
// not overlap, so a single unit tells which half it is.
bool isHigh(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// The code point of the pair at `at`, 0 when there is none.
char32_t astralAt(const std::u16string& text, size_t at) {
    // Looking past the end is allowed and gives 0, so callers can probe at + 2 without checking
    // the length themselves.
    if (at + 1 >= text.size() || !isHigh(text[at]) || !isLow(text[at + 1])) return 0;
    // Each half carries ten bits. For D83D DE00 the high part is 0x3D << 10 = 0xF400 and the low
    // part 0x200, which gives 0x10000 + 0xF400 + 0x200 = U+1F600.
    return 0x10000 + ((char32_t(text[at]) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
}

// The units of the emoji at `at` (U+2600–U+27BF, U+1F300–U+1F77F,
// U+1F900–U+1F9FF), 0 for none.
size_t emojiAt(const std::u16string& text, size_t at) {
    if (at >= text.size()) return 0;
    // This range lies below the surrogates, so such an emoji takes one unit; the two ranges tested
    // below take a pair.
    if (text[at] >= 0x2600 && text[at] <= 0x27BF) return 1;
    const char32_t point = astralAt(text, at);
    return (point >= 0x1F300 && point <= 0x1F77F) || (point >= 0x1F900 && point <= 0x1F9FF) ? 2 : 0;
}

bool regionalAt(const std::u16string& text, size_t at) {
    const char32_t point = astralAt(text, at);
    return point >= 0x1F1E6 && point <= 0x1F1FF;
}

bool skinToneAt(const std::u16string& text, size_t at) {
    const char32_t point = astralAt(text, at);
    return point >= 0x1F3FB && point <= 0x1F3FF;
}

// The length of the first of the four patterns that matches at `at`.
size_t matchAt(const std::u16string& text, size_t at) {
    // Longer patterns are tried before the bare emoji, or a skin tone or variation selector would
    // be left behind as a separate match. A flag is two pairs, so 4 units; a pair with a skin tone
    // is also 4, and a one-unit emoji with U+FE0F is 2. A lone regional indicator matches nothing.
    if (regionalAt(text, at) && regionalAt(text, at + 2)) return 4;
    const size_t emoji = emojiAt(text, at);
    if (emoji == 0) return 0;
    if (skinToneAt(text, at + emoji)) return emoji + 2;
    if (at + emoji < text.size() && text[at + emoji] == 0xFE0F) return emoji + 1;
    return emoji;
}

// Whether the unit may be part of a match (an emoji's, a flag's, a
// surrogate or the variation selector). No match spans any other unit, so
// a scan from the start passes just after one exactly as it would from
// there.
bool mayMatch(char16_t unit) {
    return (unit >= 0x2600 && unit <= 0x27BF) || (unit >= 0xD800 && unit < 0xE000) || unit == 0xFE0F;
}

}  // namespace

// The scan runs forwards because flags can only be paired from the left. With two flags (8 units)
// and the caret at 8, matches end at 4 and 8, so 4 is returned. With three regional indicators and
// the caret at 6, the first two form a flag, the third stays alone, and the fallback returns 2.
// The result never exceeds the caret, so callers may subtract it.
size_t deleteLengthBefore(const std::u16string& text, size_t caret) {
    caret = std::min(caret, text.size());
    if (caret == 0) return 0;
    size_t from = caret;
    while (from > 0 && mayMatch(text[from - 1])) --from;
    for (size_t at = from; at < caret;) {
        const size_t match = matchAt(text, at);
        if (match == 0) {
            ++at;
            continue;
        }
        if (at + match == caret) return match;
        // The caret stands inside a match, for example between an emoji and its skin tone. No
        // match ends at the caret then, and the fallback removes just the character before it.
        if (at + match > caret) break;
        at += match;
    }
    return caret >= 2 && isLow(text[caret - 1]) && isHigh(text[caret - 2]) ? 2 : 1;
}

}  // namespace ks_emoji

namespace {

ui::Font barFont() { return ui::Font::system(KSInputView::kFontSize); }

// atof reads the leading number, so "13.4.1" counts as 13.4; a version that does not start with a
// number gives 0 and counts as old.
bool modernSystem() { return std::atof(platform::DeviceInfo::current().systemVersion.c_str()) >= 11; }

}  // namespace

KSInputView::KSInputView(const ui::Rect& frame) {
    // The base version is called because this class's own setFrame also places _bottomBGView,
    // which does not exist yet. The full version runs at the end of the constructor, when all the
    // parts are there.
    View::setFrame(frame);
    setBackgroundColor(ui::Color::white(1));

    _bgView = ui::View::create();
    _bgView->setBackgroundColor(ks_color::colorWithHexString("#f0f0f0"));
    _bgView->layer().cornerRadius = 3;
    _bgView->setClipsToBounds(true);
    _bgView->setAccessibilityId("bgView");

    _textView = ui::TextView::create(bounds());
    _textView->setDelegate(this);
    _textView->setBackgroundColor(ui::Color::clear());
    _textView->setFont(barFont());
    _textView->setTextColor(ks_color::colorWithHexString("#3B3B3B"));
    _textView->setLineSpacing(kLineGap);
    _textView->setScrollsToTop(false);
    _textView->setReturnKeyType(7);  // "Send"
    _textView->setEnablesReturnKeyAutomatically(true);
    _textView->setPlaceholder(kPlaceholder);
    _textView->setPlaceholderColor(ks_color::colorWithHexString("#B4B4B4"));
    _textView->setTextContainerInset({});
    if (modernSystem()) _textView->setDragEnabled(false);
    _textView->setAccessibilityId("textView");

    _emojiBtn = ui::TouchInsetButton::create();
    // Needs _emojiBtn, which setEmojiImage uses at once.
    setEmojiImage("ks_tab_emoji0.png");
    _emojiBtn->setTouchInsets({-12, -20, -12, -20});
    _emojiBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { toggleKeyboardDidClick(); });
    _emojiBtn->setAccessibilityId("emojiBtn");

    _sendBtn = ui::Button::create();
    _sendBtn->setTitle("发送");
    _sendBtn->setTitleColor(ks_color::colorWithHexString("#6137E7"));
    _sendBtn->titleLabel()->setFont(ui::Font::boldSystem(17));
    _sendBtn->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control*) { doSendBtnClick(); });
    _sendBtn->setAccessibilityId("sendBtn");

    // Not added to the bar: keyboardWillShow puts it into the bar's superview, and
    // keyboardWillHide takes it out again.
    _bottomBGView = ui::View::create();
    _bottomBGView->setBackgroundColor(ui::Color::white(1));
    _bottomBGView->setAccessibilityId("bottomBGView");

    addSubview(_bgView.get());
    addSubview(_textView.get());
    addSubview(_emojiBtn.get());
    addSubview(_sendBtn.get());

    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ui::kKeyboardWillShowNotification,
                       [this](const platform::Notification& notification) { keyboardWillShow(notification); });
    center.addObserver(this, ui::kKeyboardWillHideNotification,
                       [this](const platform::Notification& notification) { keyboardWillHide(notification); });
    setFrame(frame);
    layoutSubviews();
}

// The observers and delegates point back at this object and are detached before it goes. The
// filler sits in the superview, not in the bar, so it would stay on screen if it were not removed
// here.
KSInputView::~KSInputView() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    _textView->setDelegate(nullptr);
    if (_stickerKeyboard) _stickerKeyboard->setDelegate(nullptr);
    _bottomBGView->removeFromSuperview();
}

void KSInputView::setEmojiImage(const std::string& name) {
    _emojiImageName = name;
    _emojiBtn->setImage(sdkImageNamed(name).get());
}

ui::Rect KSInputView::topLineRect() const {
    const double scale = ui::Application::shared().screenScale();
    // On a screen of scale 3 the line is a third of a point thick; a scale of zero or less falls
    // back to one point.
    const double width = 1 / (scale > 0 ? scale : 1);
    return {0, 0, bounds().width, width};
}

ui::Color KSInputView::topLineColor() { return ks_color::colorWithHexString("#D2D2D2"); }

void KSInputView::setFrame(const ui::Rect& rect) {
    View::setFrame(rect);
    const double screenHeight = ui::Application::shared().mainScreenBounds().height;
    _bottomBGView->setFrame({0, rect.maxY(), rect.width, screenHeight - rect.maxY()});
}

// The parts are laid out together with the new frame, so they follow the animation. The counted
// reference keeps the bar alive for as long as the animation holds the closure.
void KSInputView::setFrame(const ui::Rect& rect, bool animated) {
    if (rect == frame()) return;
    _textView->scrollRangeToVisible(_textView->selectedRange());
    ge::RefPtr<KSInputView> self(this);
    auto apply = [self, rect] {
        self->setFrame(rect);
        self->layoutSubviews();
    };
    if (animated) ui::View::animate(0.25, apply);
    else apply();
}

// The text view gets its frame before the text is refreshed, since line heights are later measured
// with that view's width.
void KSInputView::layoutSubviews() {
    _sendBtn->setFrame(frameSendBtn());
    _emojiBtn->setFrame(frameEmojiBtn());
    _textView->setFrame(frameTextView());
    _bgView->setFrame(frameBgView());
    refreshTextUI();
}

// The frames build on each other from right to left. For a bar at x 0, 375 wide and 44 high, the
// send button starts at x 320 and y 7.5, the emoji button at x 291, the text is 271 by 19 and its
// background 271 by 34.
ui::Rect KSInputView::frameSendBtn() const {
    const double height = frame().height;
    return {frame().maxX() - 5 - 50, height - 12.5 - 24, 50, 24};
}

ui::Rect KSInputView::frameEmojiBtn() const {
    const ui::Rect send = frameSendBtn();
    return {send.minX() - 5 - 24, send.minY(), 24, 24};
}

ui::Rect KSInputView::frameTextView() const {
    const double height = frame().height;
    // Below 25 points the margins would make the height negative, so the bar's whole height is
    // used instead.
    return {10, 12.5, frameEmojiBtn().minX() - 20, height - 25 < 0 ? height : height - 25};
}

ui::Rect KSInputView::frameBgView() const {
    return {10, 5, frameTextView().width, frame().height - 10};
}

double KSInputView::heightWithLine(long lines) const {
    const double line = ui::TextView::lineHeight(barFont(), _textView->frame().width);
    // Gaps lie between lines, so there is one fewer than lines: four lines add 3 * 5 = 15 points.
    return double(lines) * line + double(lines - 1) * kLineGap;
}

// The text's height is held between one and four lines, then 12.5 points are added above and
// below. If a line measured 19 points, the bar would range from 19 + 25 = 44 to 76 + 15 + 25 =
// 116; longer text no longer makes it grow.
double KSInputView::heightThatFits() const {
    if (_keepsPreMode) return kIdleHeight;
    const double used = _textView->usedHeight();
    return std::min(heightWithLine(4), std::max(heightWithLine(1), used)) + 12.5 + 12.5;
}

void KSInputView::refreshTextUI() {
    // Marked text is still being composed by an input method, and setting the text anew would
    // disturb the composition.
    if (_textView->text().empty() || _textView->markedTextRange()) return;
    const size_t oldLength = _textView->text().size();
    const ui::TextRange selection = _textView->selectedRange();
    _textView->setText(_textView->plainText());
    _textView->setFont(barFont());
    _textView->setTextColor(ks_color::colorWithHexString("#3B3B3B"));
    _textView->setLineSpacing(kLineGap);
    // The caret moves by the change in length: at 5, with the text going from 8 to 10 units, it
    // lands on 7. The signed type lets the sum fall below zero before it is clamped. A selection
    // collapses to a caret.
    const long long moved = (long long)(selection.location) + (long long)_textView->text().size() - (long long)oldLength;
    _textView->setSelectedRange({size_t(std::max(0LL, moved)), 0});
}

void KSInputView::clearText() {
    _textView->setText(std::u16string());
    _textView->setFont(barFont());
    if (isFirstResponder()) resignFirstResponder();
}

std::string KSInputView::plainText() const { return platform::utf16ToUtf8(_textView->plainText()); }

void KSInputView::changeKeyboardTo(unsigned type) {
    if (type == _keyboardType) return;
    switch (type) {
        case kEmojiKeyboard:
            setEmojiImage("ks_tab_emoji1.png");
            // The emoji keyboard is built on first use and then kept, so later switches reuse the
            // same one.
            if (!_stickerKeyboard) {
                _stickerKeyboard = ui::EmojiKeyboard::create({0, 0, bounds().width, ui::EmojiKeyboard::fittingHeight()});
                _stickerKeyboard->setDelegate(this);
            }
            _textView->setInputView(_stickerKeyboard.get());
            _textView->reloadInputViews();
            break;
        case kSystemKeyboard:
            setEmojiImage("ks_tab_emoji0.png");
            _textView->setInputView(nullptr);
            _textView->reloadInputViews();
            break;
        // The input views are not reloaded here, because resignFirstResponder, which asks for this
        // state, is about to close the keyboard anyway.
        case kNoKeyboard:
            setEmojiImage("ks_tab_emoji0.png");
            _textView->setInputView(nullptr);
            break;
        default: break;
    }
    _keyboardType = type;
}

void KSInputView::toggleKeyboardDidClick() {
    // Editing starts first because textViewShouldBeginEditing selects the system keyboard. The
    // toggle then reads that state, so a tap on the idle bar brings up the emoji keyboard.
    if (!_textView->isFirstResponder()) _textView->becomeFirstResponder();
    changeKeyboardTo(_keyboardType == kSystemKeyboard ? kEmojiKeyboard : kSystemKeyboard);
}

void KSInputView::doSendBtnClick() {
    if (delegate) delegate->inputViewDidClickSendButton(this);
}

// Claiming points outside the bar during editing is what brings those touches to touchesBegan,
// which ends editing for them.
bool KSInputView::pointInside(ui::Point point) const {
    if (_textView->isFirstResponder()) return true;
    return View::pointInside(point);
}

void KSInputView::touchesBegan(const ui::Touch& touch) {
    if (bounds().contains(touch.locationInView(this))) {
        View::touchesBegan(touch);
        return;
    }
    if (isFirstResponder()) resignFirstResponder();
}

bool KSInputView::isFirstResponder() const { return _textView->isFirstResponder(); }

bool KSInputView::resignFirstResponder() {
    // Delegate calls made while editing ends could release the bar, so it holds a reference to
    // itself until it returns.
    ge::RefPtr<KSInputView> keep(this);
    // Set before the text view resigns, so that keyboardWillHide already computes the idle height.
    _keepsPreMode = true;
    changeKeyboardTo(kNoKeyboard);
    layoutSubviews();
    return _textView->resignFirstResponder();
}

bool KSInputView::textViewShouldBeginEditing(ui::TextView*) {
    // From here on the height follows the text, which keyboardWillShow relies on when it places
    // the bar.
    _keepsPreMode = false;
    changeKeyboardTo(kSystemKeyboard);
    return delegate ? delegate->inputViewShouldBeginEditing(this) : true;
}

bool KSInputView::textViewShouldChangeText(ui::TextView*, ui::TextRange, const std::u16string& replacement) {
    // Just a lone line break counts as the return key and sends. Pasted text that contains line
    // breaks among other characters is inserted as it is.
    if (replacement == u"\n") {
        if (delegate) delegate->inputViewDidClickSendButton(this);
        return false;
    }
    return true;
}

void KSInputView::textViewDidChange(ui::TextView*) {
    refreshTextUI();
    const double height = heightThatFits();
    const ui::Rect now = frame();
    // The lower edge is kept: a bar at y 400 and 44 high that needs 68 moves to y 376.
    setFrame({now.x, now.maxY() - height, now.width, height}, true);
    // Covers the case of an unchanged frame, where setFrame returns before laying anything out.
    if (!_keepsPreMode) _textView->setFrame(frameTextView());
    if (delegate) delegate->inputViewDidChange(this);
}

double KSInputView::bottomInset() const {
    return modernSystem() ? platform::DeviceInfo::current().bottomSafeAreaInset : 0;
}

void KSInputView::textViewDidEndEditing(ui::TextView*) {
    _keepsPreMode = true;
    const ui::Rect now = frame();
    const double height = heightThatFits();
    // Without a superview the height is chosen so that the inset cancels out below and the bar
    // keeps its lower edge.
    const double superHeight = superview() ? superview()->bounds().height : now.maxY() + bottomInset();
    setFrame({now.x, superHeight - height - bottomInset(), now.width, height});
    layoutSubviews();
    if (delegate) delegate->inputViewDidEndEditing(this);
}

void KSInputView::keyboardWillShow(const platform::Notification& notification) {
    // Only this bar's own keyboard moves it.
    if (!superview() || notification.object != _textView.get()) return;
    if (!_bottomBGView->superview()) {
        const auto& siblings = superview()->subviews();
        size_t index = 0;
        while (index < siblings.size() && siblings[index].get() != this) ++index;
        // Inserting at the bar's own index pushes the bar up by one, so the filler lies directly
        // beneath it.
        superview()->insertSubviewAt(_bottomBGView.get(), index);
    }
    const ui::KeyboardInfo info = ui::KeyboardInfo::from(notification);
    const double height = heightThatFits();
    const double screenHeight = ui::Application::shared().mainScreenBounds().height;
    const double superHeight = superview()->frame().height;
    double allowance = 0;
    // A superview that differs in height from the screen gets a correction. With a 336 point
    // keyboard and a 44 point bar, a superview of 812 on an 812 screen gives y = 812 - 336 - 44 =
    // 432; one of 729 with the allowance of 83 gives 432 as well.
    if (superHeight != screenHeight)
        allowance = modernSystem() && platform::DeviceInfo::current().bottomSafeAreaInset > 0 ? 83 : 49;
    const ui::Rect now = frame();
    const ui::Rect target{now.x, superHeight - info.frameEnd.height - height + allowance, now.width, height};
    ge::RefPtr<KSInputView> self(this);
    ui::View::animate(info.duration, [self, target] {
        self->setFrame(target);
        self->layoutSubviews();
    });
}

void KSInputView::keyboardWillHide(const platform::Notification& notification) {
    if (!superview() || notification.object != _textView.get()) return;
    _bottomBGView->removeFromSuperview();
    const ui::KeyboardInfo info = ui::KeyboardInfo::from(notification);
    const double height = heightThatFits();
    const ui::Rect now = frame();
    // The bar returns to the foot of its superview, above the safe area where there is one.
    const ui::Rect target{now.x, superview()->bounds().height - height - bottomInset(), now.width, height};
    ge::RefPtr<KSInputView> self(this);
    ui::View::animate(info.duration, [self, target] {
        self->setFrame(target);
        self->layoutSubviews();
    });
}

void KSInputView::emojiKeyboardDidSelectEmoji(ui::EmojiKeyboard*, const std::string& emoji) {
    std::u16string text;
    // Text that is empty or cannot be converted to UTF-16 is ignored and leaves the selection
    // alone.
    if (emoji.empty() || !platform::utf8ToUtf16(emoji, &text) || text.empty()) return;
    const ui::TextRange selection = _textView->selectedRange();
    // The inserted units carry the emoji as their backing text, and a selection is overwritten.
    // The caret then goes behind the new units, after which the shared change handler refreshes
    // and resizes the bar.
    _textView->replaceRange(selection, text, {ui::TextBackedRun{{0, text.size()}, text}});
    _textView->setSelectedRange({selection.location + text.size(), 0});
    textViewDidChange(_textView.get());
}

void KSInputView::emojiKeyboardDidClickDelete(ui::EmojiKeyboard*) {
    const ui::TextRange selection = _textView->selectedRange();
    // With the caret at the start there is nothing to delete; below this point an empty selection
    // has at least one unit before it.
    if (selection.location == 0 && selection.length == 0) return;
    // A selection is removed as a whole, without looking for emoji boundaries.
    if (selection.length > 0) {
        _textView->replaceRange(selection, u"");
        _textView->setSelectedRange({selection.location, 0});
    } else {
        const size_t length = ks_emoji::deleteLengthBefore(_textView->text(), selection.location);
        _textView->replaceRange({selection.location - length, length}, u"");
        _textView->setSelectedRange({selection.location - length, 0});
    }
    textViewDidChange(_textView.get());
}

// Takes the same route as the send button, so the delegate gets the same call from either.
void KSInputView::emojiKeyboardDidClickSend(ui::EmojiKeyboard*) { doSendBtnClick(); }
