#pragma once
// A multi-line text view as the comment bars use it: UTF-16 text (lengths
// and ranges in UTF-16 units, as the platform counts them), a selection,
// the marked text of a composition still being typed (an input method's),
// runs that stand for a text of their own (an inserted emoji keeps its
// text), a placeholder, the look of its text, and an input view in place of
// the system keyboard. Becoming and leaving the first responder posts the
// keyboard's will-show and will-hide notifications. Nothing is drawn; tests
// drive it as a user would. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/NotificationCenter.h"
#include "views/View.h"

namespace platform::ui {

// The keyboard's notifications, posted on the default centre with the
// keyboard's end frame in the screen's points (userInfo "frameEnd": a map of
// "x", "y", "width", "height") and its animation's duration ("duration").
inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
struct KeyboardInfo {
    static constexpr double kSystemKeyboardHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    Rect frameEnd;
    double duration = kAnimationDuration;

    ge::ValueMap userInfo() const;
    // Missing or odd values read as 0.
    static KeyboardInfo from(const Notification& notification);
};

struct TextRange {
    size_t location = 0, length = 0;
    size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// A run of the text that stands for `text` (what an inserted emoji was).
struct TextBackedRun {
    TextRange range;
    std::u16string text;
    bool operator==(const TextBackedRun&) const = default;
};

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView*) { return true; }
    // Before typed text replaces `range` ("\n" for the return key).
    virtual bool textViewShouldChangeText(TextView*, TextRange, const std::u16string&) { return true; }
    virtual void textViewDidChange(TextView*) {}
    virtual void textViewDidEndEditing(TextView*) {}
};

class TextView : public View {
public:
    static ge::RefPtr<TextView> create(const Rect& frame = {}) { return make<TextView>(frame); }
    explicit TextView(const Rect& frame = {});
    ~TextView() override;
    const char* kindName() const override { return "TextView"; }

    void setDelegate(TextViewDelegate* delegate) { _delegate = delegate; }
    TextViewDelegate* delegate() const { return _delegate; }

    // --- the text ----------------------------------------------------------
    const std::u16string& text() const { return _text; }
    std::string utf8Text() const;
    // Replaces the whole text without asking (no runs, no marked text; the
    // caret at the end). Ill-formed UTF-8 empties it.
    void setText(const std::string& utf8);
    void setText(const std::u16string& text);
    // Replaces a range (clamped to the text) without asking, keeping the
    // runs outside it (moved) and dropping those it touches; the new text
    // may bring runs of its own (ranges within it).
    void replaceRange(TextRange range, const std::u16string& text, const std::vector<TextBackedRun>& runs = {});
    const std::vector<TextBackedRun>& runs() const { return _runs; }
    // The range as plain text: each run inside it replaced by its text.
    std::u16string plainText(TextRange range) const;
    std::u16string plainText() const { return plainText({0, _text.size()}); }

    // --- selection and marked text -------------------------------------------
    TextRange selectedRange() const { return _selection; }
    // Clamped to the text.
    void setSelectedRange(TextRange range);
    // The composition in progress, if any.
    std::optional<TextRange> markedTextRange() const { return _marked; }
    // An input method's composing text: replaces the marked text (or the
    // selection) and stays marked, the caret at its end. Not asked.
    void setMarkedText(const std::string& utf8);
    // The composition is committed as it stands.
    void unmarkText();

    // --- what a user does (only while first responder) ------------------------
    // Typing or pasting over the selection (or the marked text), asking the
    // delegate first; the return key types "\n". False when refused.
    bool insertText(const std::string& utf8);
    // The keyboard's delete key: the selection, else the character before
    // the caret (a surrogate pair whole).
    bool deleteBackward();
    void pressReturn() { insertText("\n"); }

    // --- look --------------------------------------------------------------
    Font font() const { return _font; }
    void setFont(const Font& font) { _font = font; }
    Color textColor() const { return _textColor; }
    void setTextColor(const Color& color) { _textColor = color; }
    double lineSpacing() const { return _lineSpacing; }
    void setLineSpacing(double spacing) { _lineSpacing = spacing; }
    const std::string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::string& text) { _placeholder = text; }
    Color placeholderColor() const { return _placeholderColor; }
    void setPlaceholderColor(const Color& color) { _placeholderColor = color; }
    // Shown while the text is empty.
    bool isShowingPlaceholder() const { return _text.empty() && !_placeholder.empty(); }
    EdgeInsets textContainerInset() const { return _inset; }
    void setTextContainerInset(const EdgeInsets& inset) { _inset = inset; }
    bool isEditable() const { return _editable; }
    void setEditable(bool editable) { _editable = editable; }
    bool scrollsToTop() const { return _scrollsToTop; }
    void setScrollsToTop(bool scrolls) { _scrollsToTop = scrolls; }
    bool isDragEnabled() const { return _dragEnabled; }
    void setDragEnabled(bool enabled) { _dragEnabled = enabled; }

    // --- the keyboard ----------------------------------------------------------
    // The return key's kind (the platform's numbers: 7 reads "Send").
    int returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    // With it, the return key works only while there is text.
    bool enablesReturnKeyAutomatically() const { return _returnKeyAuto; }
    void setEnablesReturnKeyAutomatically(bool automatic) { _returnKeyAuto = automatic; }
    bool isReturnKeyEnabled() const { return !_returnKeyAuto || !_text.empty(); }
    // A view shown in place of the system keyboard (null: the system one).
    View* inputView() const { return _inputView.get(); }
    void setInputView(View* view) { _inputView = view; }
    // Shows the input view now in place: while first responder the
    // keyboard's will-show is posted again with its height.
    void reloadInputViews();
    // The keyboard's frame while this view is first responder.
    Rect keyboardFrame() const;

    // --- focus -------------------------------------------------------------------
    static TextView* firstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return _firstResponder; }
    void touchesEnded(const Touch& touch) override;

    // --- measuring ----------------------------------------------------------------
    // One line of the font: what the measurer gives for an empty string
    // (1.2 × the size when it gives nothing).
    static double lineHeight(const Font& font, double width);
    // The height the text's lines take at the view's width less its insets,
    // lines `lineSpacing` apart (one line for no text).
    double usedHeight() const;
    // How far the text is scrolled to keep the caret in view.
    double contentOffset() const { return _contentOffset; }
    void scrollRangeToVisible(TextRange range);

private:
    void postKeyboard(const char* name) const;
    void changed();

    TextViewDelegate* _delegate = nullptr;
    std::u16string _text;
    std::vector<TextBackedRun> _runs;
    TextRange _selection;
    std::optional<TextRange> _marked;
    Font _font = Font::system(12);
    Color _textColor = Color::black();
    double _lineSpacing = 0;
    std::string _placeholder;
    Color _placeholderColor = Color::white(0.7);
    EdgeInsets _inset{8, 0, 8, 0};
    bool _editable = true;
    bool _scrollsToTop = true;
    bool _dragEnabled = true;
    int _returnKeyType = 0;
    bool _returnKeyAuto = false;
    ge::RefPtr<View> _inputView;
    bool _firstResponder = false;
    double _contentOffset = 0;
};

}  // namespace platform::ui
