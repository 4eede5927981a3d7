/*
 * Models a text control whose content is held as UTF-16 and exchanged with callers as UTF-8.
 * Typing, deleting and a multi-line return all funnel into replaceCharacters, which checks focus,
 * asks the delegate, edits and then notifies. Focus is recorded twice, in the control's own flag
 * and in a file-wide pointer, and the two have to change together.
 */
#include "app/TextInputControl.h"

#include "core/StringUtils.h"

namespace platform {

bool utf8ToUtf16(const std::string& utf8, std::u16string* out) {
    std::u32string characters;
    if (!ge::StringUtils::UTF8ToUTF32(utf8, characters)) return false;
    std::u16string result;
    result.reserve(characters.size());
    for (char32_t c : characters) {
        // Characters above the 16-bit range become a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(c));
        }
    }
    *out = std::move(result);
    return true;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
    std::u32string characters;
    characters.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // The bound on i + 1 comes before the read of the next unit, so a high surrogate at the
        // very end falls through to the lone-surrogate branch.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            characters.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            characters.push_back(0xFFFD);  // a lone surrogate
        } else {
            characters.push_back(unit);
        }
    }
    std::string utf8;
    ge::StringUtils::UTF32ToUTF8(characters, utf8);
    return utf8;
}

namespace {
TextInputControl* g_firstResponder = nullptr;
}

TextInputControl::TextInputControl(Kind kind, const ge::Rect& frame) : _kind(kind), _frame(frame) {}

TextInputControl::~TextInputControl() {
    // The delegate is not asked here; clearing the pointer keeps firstResponder() from returning a
    // destroyed control.
    if (g_firstResponder == this) g_firstResponder = nullptr;
}

TextInputControl* TextInputControl::firstResponder() { return g_firstResponder; }

// Neither needs focus nor tells the delegate, unlike the user's edits.
void TextInputControl::setText(const std::string& utf8) {
    std::u16string text;
    if (!utf8ToUtf16(utf8, &text)) text.clear();
    _text = std::move(text);
}

std::string TextInputControl::text() const { return utf16ToUtf8(_text); }

bool TextInputControl::becomeFirstResponder() {
    if (_firstResponder) return true;
    // The previous control gives up focus before this one's delegate is asked, so a refusal on the
    // next line leaves no control with the keyboard.
    if (g_firstResponder && !g_firstResponder->resignFirstResponder()) return false;
    if (_delegate && !_delegate->shouldBeginEditing(this)) return false;
    _firstResponder = true;
    g_firstResponder = this;
    return true;
}

bool TextInputControl::resignFirstResponder() {
    // A delegate may ask again while it is being asked.
    if (!_firstResponder || _resigning) return true;
    _resigning = true;
    const bool agreed = !_delegate || _delegate->shouldEndEditing(this);
    _resigning = false;
    if (!agreed) return false;
    _firstResponder = false;
    if (g_firstResponder == this) g_firstResponder = nullptr;
    return true;
}

bool TextInputControl::replaceCharacters(size_t location, size_t length, const std::string& utf8) {
    if (!_firstResponder) return false;
    std::u16string replacement;
    if (!utf8ToUtf16(utf8, &replacement)) return false;
    // The delegate decides on ranges past the end as well.
    if (_delegate && !_delegate->shouldChangeCharacters(this, location, length, replacement)) return false;
    // Checked after the delegate's answer, against the text as it then stands. Subtracting instead
    // of adding location and length avoids overflow: with 5 units, location 3 and length 3, 3
    // exceeds the 2 left and the edit is refused.
    if (location > _text.size() || length > _text.size() - location) return false;
    _text.replace(location, length, replacement);
    if (_delegate) _delegate->textDidChange(this);
    return true;
}

bool TextInputControl::typeText(const std::string& utf8) {
    if (!isMultiLine()) {
        const size_t newline = utf8.find('\n');
        if (newline != std::string::npos) {
            // Only what precedes the first newline is typed: "ab\ncd" in a field adds "ab",
            // presses return and drops "cd". Return is pressed even if the delegate refused the
            // text.
            const bool typed = newline == 0 || replaceCharacters(_text.size(), 0, utf8.substr(0, newline));
            pressReturn();
            return typed;
        }
    }
    return replaceCharacters(_text.size(), 0, utf8);
}

bool TextInputControl::deleteBackward() {
    if (_text.empty()) return false;
    size_t length = 1;
    const char16_t last = _text.back();
    // A low surrogate preceded by a high one is removed together with it, since taking one unit
    // would leave half a character behind.
    if (last >= 0xDC00 && last < 0xE000 && _text.size() >= 2) {
        const char16_t before = _text[_text.size() - 2];
        if (before >= 0xD800 && before < 0xDC00) length = 2;
    }
    return replaceCharacters(_text.size() - length, length, "");
}

void TextInputControl::pressReturn() {
    if (!_firstResponder) return;
    if (isMultiLine()) {
        replaceCharacters(_text.size(), 0, "\n");
        return;
    }
    if (_delegate) _delegate->shouldReturn(this);
}

void TextInputControl::changeTextWithoutAsking(const std::string& utf8) {
    std::u16string text;
    // Ill-formed input leaves the text as it was and sends no notification, whereas setText would
    // empty it.
    if (!utf8ToUtf16(utf8, &text)) return;
    _text = std::move(text);
    if (_delegate) _delegate->textDidChange(this);
}

}  // namespace platform
