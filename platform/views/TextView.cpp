/*
 * Holds UTF-16 text and edits it. Typing, deleting and composing all work out a range, pass it to
 * replaceRange, set the caret themselves and finish in changed(), which updates the scroll offset
 * and then tells the delegate. setText goes round that path and resets the state directly. Focus
 * is one pointer shared by the text views plus a flag in each, and the two have to change
 * together. Gaining or losing focus posts a keyboard notification whose map is written and read
 * back by KeyboardInfo.
 */
#include "views/TextView.h"

#include <algorithm>
#include <cmath>

#include "app/TextInputControl.h"
#include "views/Controls.h"
#include "views/Window.h"

namespace platform::ui {

namespace {

// Not owning: resigning and the destructor both clear it, so it cannot point at a destroyed view.
TextView* g_firstResponder = nullptr;

double number(const ge::ValueMap& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end()) return 0;
    switch (found->second.getType()) {
        case ge::Value::Type::INTEGER:
        case ge::Value::Type::FLOAT:
        case ge::Value::Type::DOUBLE: return found->second.asDouble();
        default: return 0;
    }
}

// Both ranges are half-open: high surrogates end at 0xDBFF, low ones at 0xDFFF. deleteBackward
// uses the pair to keep a two-unit character whole.
bool isHigh(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

// The keys and the nesting have to match what from() looks up, since a key it cannot find reads as
// 0 there.
ge::ValueMap KeyboardInfo::userInfo() const {
    return {{"duration", ge::Value(duration)},
            {"frameEnd", ge::Value(ge::ValueMap{{"x", ge::Value(frameEnd.x)},
                                                {"y", ge::Value(frameEnd.y)},
                                                {"width", ge::Value(frameEnd.width)},
                                                {"height", ge::Value(frameEnd.height)}})}};
}

KeyboardInfo KeyboardInfo::from(const Notification& notification) {
    KeyboardInfo info;
    // This overwrites the member's default, so a notification without a duration gives 0, not
    // kAnimationDuration.
    info.duration = number(notification.userInfo, "duration");
    auto frame = notification.userInfo.find("frameEnd");
    if (frame != notification.userInfo.end() && frame->second.getType() == ge::Value::Type::MAP) {
        const ge::ValueMap& rect = frame->second.asValueMap();
        info.frameEnd = {number(rect, "x"), number(rect, "y"), number(rect, "width"), number(rect, "height")};
    } else {
        info.frameEnd = {};
    }
    return info;
}

TextView::TextView(const Rect& frame) { setFrame(frame); }

TextView::~TextView() {
    if (g_firstResponder == this) g_firstResponder = nullptr;
}

std::string TextView::utf8Text() const { return utf16ToUtf8(_text); }

void TextView::setText(const std::string& utf8) {
    std::u16string text;
    if (!utf8ToUtf16(utf8, &text)) text.clear();
    setText(text);
}

// The delegate is not told and the scroll offset stays as it was, because changed() is not called
// here.
void TextView::setText(const std::u16string& text) {
    _text = text;
    _runs.clear();
    _marked.reset();
    _selection = {_text.size(), 0};
}

void TextView::replaceRange(TextRange range, const std::u16string& text, const std::vector<TextBackedRun>& runs) {
    // The location is clamped first so the subtraction for the length cannot wrap around. With 5
    // units of text, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.location = std::min(range.location, _text.size());
    range.length = std::min(range.length, _text.size() - range.location);
    std::vector<TextBackedRun> kept;
    for (const TextBackedRun& run : _runs) {
        // A run that only borders the range survives, on either side. An insertion (length 0)
        // strictly inside a run drops it, while one right at its start moves it along.
        if (run.range.end() <= range.location) {
            kept.push_back(run);
        } else if (run.range.location >= range.end()) {
            TextBackedRun moved = run;
            // Replacing {2, 3} with one unit moves a run at 6 to 6 - 3 + 1 = 4. Subtracting first
            // cannot wrap, as the run starts at or after the range's end.
            moved.range.location = run.range.location - range.length + text.size();
            kept.push_back(moved);
        }  // a run the change touches is gone
    }
    for (const TextBackedRun& run : runs) {
        if (run.range.end() > text.size() || run.range.length == 0) continue;
        TextBackedRun placed = run;
        placed.range.location += range.location;
        kept.push_back(placed);
    }
    // plainText walks the runs once from left to right, so they have to stay in text order; the
    // new runs were appended last.
    std::sort(kept.begin(), kept.end(),
              [](const TextBackedRun& a, const TextBackedRun& b) { return a.range.location < b.range.location; });
    _runs = std::move(kept);
    _text.replace(range.location, range.length, text);
    // Only a valid fallback caret: the editing methods set the real one after this call.
    _selection = {std::min(_selection.location, _text.size()), 0};
    _marked.reset();
}

std::u16string TextView::plainText(TextRange range) const {
    range.location = std::min(range.location, _text.size());
    range.length = std::min(range.length, _text.size() - range.location);
    std::u16string plain;
    size_t at = range.location;
    for (const TextBackedRun& run : _runs) {
        // A run that is only partly inside the range is skipped, so its units are copied as they
        // stand. For "aXb" with a run {1, 1} standing for "[hi]", the whole range gives "a[hi]b".
        if (run.range.location < at || run.range.end() > range.end()) continue;
        plain.append(_text, at, run.range.location - at);
        plain += run.text;
        at = run.range.end();
    }
    plain.append(_text, at, range.end() - at);
    return plain;
}

void TextView::setSelectedRange(TextRange range) {
    range.location = std::min(range.location, _text.size());
    range.length = std::min(range.length, _text.size() - range.location);
    _selection = range;
}

void TextView::setMarkedText(const std::string& utf8) {
    std::u16string composing;
    if (!utf8ToUtf16(utf8, &composing)) return;
    // Copied before replaceRange, which resets _marked. Each update of a composition thus replaces
    // the previous one instead of adding to it.
    const TextRange range = _marked.value_or(_selection);
    replaceRange(range, composing);
    const size_t start = std::min(range.location, _text.size());
    // An empty composition removes the marked text and leaves nothing marked.
    if (!composing.empty()) _marked = TextRange{start, composing.size()};
    _selection = {start + composing.size(), 0};
    changed();
}

void TextView::unmarkText() {
    if (!_marked) return;
    _marked.reset();
    changed();
}

bool TextView::insertText(const std::string& utf8) {
    if (!_firstResponder || !_editable) return false;
    std::u16string typed;
    if (!utf8ToUtf16(utf8, &typed)) return false;
    const TextRange range = _marked.value_or(_selection);
    // Asked before anything is touched, so a refusal leaves text, selection and composition
    // unchanged.
    if (_delegate && !_delegate->textViewShouldChangeText(this, range, typed)) return false;
    replaceRange(range, typed);
    _selection = {std::min(range.location, _text.size()) + typed.size(), 0};
    changed();
    return true;
}

bool TextView::deleteBackward() {
    if (!_firstResponder || !_editable) return false;
    TextRange range = _marked.value_or(_selection);
    if (range.length == 0) {
        if (range.location == 0) return false;
        const size_t at = range.location;
        // With the caret at 3 after "a" and a surrogate pair, the range becomes {1, 2}; after a
        // plain letter the length is 1. The at >= 2 test guards the read two units back.
        const size_t length = at >= 2 && isLow(_text[at - 1]) && isHigh(_text[at - 2]) ? 2 : 1;
        range = {at - length, length};
    }
    if (_delegate && !_delegate->textViewShouldChangeText(this, range, u"")) return false;
    replaceRange(range, u"");
    _selection = {range.location, 0};
    changed();
    return true;
}

void TextView::changed() {
    // Scrolled first, so the delegate reads an offset that already fits the new text.
    scrollRangeToVisible(_selection);
    if (_delegate) _delegate->textViewDidChange(this);
}

Rect TextView::keyboardFrame() const {
    const Rect screen = Application::shared().mainScreenBounds();
    const double height = _inputView ? _inputView->frame().height : KeyboardInfo::kSystemKeyboardHeight;
    return {0, screen.height - height, screen.width, height};
}

void TextView::postKeyboard(const char* name) const {
    KeyboardInfo info;
    info.frameEnd = keyboardFrame();
    NotificationCenter::defaultCenter().post(name, this, info.userInfo());
}

void TextView::reloadInputViews() {
    if (_firstResponder) postKeyboard(kKeyboardWillShowNotification);
}

TextView* TextView::firstResponder() { return g_firstResponder; }

bool TextView::becomeFirstResponder() {
    if (_firstResponder) return true;
    if (!_editable) return false;
    // Whoever holds focus resigns before this view takes it, so a previous text view's will-hide
    // goes out ahead of this one's will-show.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder()) return false;
    if (TextInputControl* field = TextInputControl::firstResponder(); field && !field->resignFirstResponder())
        return false;
    if (_delegate && !_delegate->textViewShouldBeginEditing(this)) return false;
    // Flag and pointer are set before posting, so observers already find this view as first
    // responder.
    _firstResponder = true;
    g_firstResponder = this;
    postKeyboard(kKeyboardWillShowNotification);
    return true;
}

bool TextView::resignFirstResponder() {
    if (!_firstResponder) return true;
    // Cleared before anyone is notified: a nested call from an observer or the delegate then
    // returns at the check above.
    _firstResponder = false;
    if (g_firstResponder == this) g_firstResponder = nullptr;
    // A composition ends with editing.
    _marked.reset();
    // Holds a reference so the view outlives the callbacks even if one of them releases it.
    ge::RefPtr<TextView> keep(this);
    postKeyboard(kKeyboardWillHideNotification);
    if (_delegate) _delegate->textViewDidEndEditing(this);
    return true;
}

void TextView::touchesEnded(const Touch& touch) {
    if (bounds().contains(touch.locationInView(this))) becomeFirstResponder();
}

double TextView::lineHeight(const Font& font, double width) {
    const double measured = measureText("", font, std::max(0.0, width), 0).height;
    return measured > 0 ? measured : font.size * 1.2;
}

double TextView::usedHeight() const {
    const double width = std::max(0.0, frame().width - _inset.left - _inset.right);
    const double line = lineHeight(_font, width);
    if (_text.empty()) return line;
    const double measured = measureText(utf16ToUtf8(_text), _font, width, 0).height;
    // Rounding recovers a whole line count from the measured height, and the spacing is then added
    // between lines only. With a line of 14, a measured 42 and a spacing of 4: 3 lines, 3 * 14 + 2
    // * 4 = 50.
    const double lines = std::max(1.0, std::round(measured / line));
    return lines * line + (lines - 1) * _lineSpacing;
}

// The offset comes from the total height alone and brings the end of the text to the bottom edge;
// text that fits gives 0. A used height of 50 in a frame of 46 with insets of 8 and 8 leaves 30
// visible, so the offset is 20.
void TextView::scrollRangeToVisible(TextRange) {
    const double visible = frame().height - _inset.top - _inset.bottom;
    _contentOffset = std::max(0.0, usedHeight() - std::max(0.0, visible));
}

}  // namespace platform::ui
