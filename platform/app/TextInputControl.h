#pragma once
// The platform's native text control: a single-line field or a multi-line
// view floating over the GL view. Nothing is drawn; tests and the console
// drive it as a user would (tap, type, paste, delete, return, leave) and
// read its state. Lengths and ranges are in UTF-16 units, as the platform
// counts them. The delegate is asked before editing begins or ends and
// before each change, and told after each change. Main thread only.
#include <cstddef>
#include <optional>
#include <string>

#include "core/math/Geometry.h"

namespace platform {

class TextInputControl;

class TextInputControlDelegate {
public:
    virtual ~TextInputControlDelegate() = default;
    virtual bool shouldBeginEditing(TextInputControl* control) { return true; }
    virtual bool shouldEndEditing(TextInputControl* control) { return true; }
    virtual bool shouldChangeCharacters(TextInputControl* control, size_t location, size_t length,
                                        const std::u16string& replacement) {
        return true;
    }
    // After the text changed (editing-changed of a field, did-change of a view).
    virtual void textDidChange(TextInputControl* control) {}
    // The return key of a single-line field; true lets the platform insert
    // nothing anyway: a field holds one line.
    virtual bool shouldReturn(TextInputControl* control) { return true; }
};

struct ControlColor {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const ControlColor&) const = default;
};

struct ControlFont {
    std::string name;  // empty: the system font
    float size = 0;
    bool operator==(const ControlFont&) const = default;
};

class TextInputControl {
public:
    enum class Kind { SINGLE_LINE, MULTI_LINE };

    TextInputControl(Kind kind, const ge::Rect& frame);
    ~TextInputControl();
    TextInputControl(const TextInputControl&) = delete;
    TextInputControl& operator=(const TextInputControl&) = delete;

    // The control that has the keyboard, or null. One at a time: a control
    // that becomes first responder makes the previous one resign first.
    static TextInputControl* firstResponder();

    Kind kind() const { return _kind; }
    bool isMultiLine() const { return _kind == Kind::MULTI_LINE; }

    // --- what the owner sets ---------------------------------------------------
    void setDelegate(TextInputControlDelegate* delegate) { _delegate = delegate; }
    TextInputControlDelegate* delegate() const { return _delegate; }
    // UTF-8; ill-formed input is replaced by an empty text.
    void setText(const std::string& utf8);
    std::string text() const;
    const std::u16string& utf16Text() const { return _text; }
    void setPlaceholder(const std::string& text) { _placeholder = text; }
    const std::string& placeholder() const { return _placeholder; }
    void setTextColor(const std::optional<ControlColor>& color) { _textColor = color; }
    const std::optional<ControlColor>& textColor() const { return _textColor; }
    void setFont(const std::optional<ControlFont>& font) { _font = font; }
    const std::optional<ControlFont>& font() const { return _font; }
    void setSecureTextEntry(bool secure) { _secureTextEntry = secure; }
    bool isSecureTextEntry() const { return _secureTextEntry; }
    void setKeyboardType(int type) { _keyboardType = type; }
    int keyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int returnKeyType() const { return _returnKeyType; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    int autocapitalizationType() const { return _autocapitalization; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    int autocorrectionType() const { return _autocorrection; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool isHidden() const { return _hidden; }
    void setFrame(const ge::Rect& frame) { _frame = frame; }
    const ge::Rect& frame() const { return _frame; }
    // On the GL view (shown over the game) or not.
    void setInSuperview(bool in) { _inSuperview = in; }
    bool isInSuperview() const { return _inSuperview; }

    // --- focus -------------------------------------------------------------------
    // Asks the delegate; true when the control now has the keyboard.
    bool becomeFirstResponder();
    // Asks the delegate; true when editing ended (or never began).
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }

    // --- what a user does (only while first responder) ---------------------------
    // Replaces the UTF-16 range by the text after asking; false when
    // refused, when the range ends past the text or the text is ill-formed.
    bool replaceCharacters(size_t location, size_t length, const std::string& utf8);
    // Typing or pasting at the end. A newline in a field is the return key.
    bool typeText(const std::string& utf8);
    // Removes the last character (a surrogate pair as a whole).
    bool deleteBackward();
    // The return key: a field asks shouldReturn; a view inserts a newline.
    void pressReturn();
    // A change made without asking first (autocorrection, dictation).
    void changeTextWithoutAsking(const std::string& utf8);

private:
    Kind _kind;
    ge::Rect _frame;
    TextInputControlDelegate* _delegate = nullptr;
    std::u16string _text;
    std::string _placeholder;
    std::optional<ControlColor> _textColor;
    std::optional<ControlFont> _font;
    bool _secureTextEntry = false;
    int _keyboardType = 0;
    int _returnKeyType = 0;
    int _autocapitalization = 0;
    int _autocorrection = 0;
    bool _hidden = false;
    bool _inSuperview = false;
    bool _firstResponder = false;
    bool _resigning = false;
};

// UTF-8 <-> UTF-16; false (output untouched) for ill-formed input.
bool utf8ToUtf16(const std::string& utf8, std::u16string* out);
std::string utf16ToUtf8(const std::u16string& utf16);

}  // namespace platform
