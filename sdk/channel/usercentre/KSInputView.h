#pragma once
// The comment bar at the foot of the review pages: a text view with a
// placeholder, an emoji button that switches between the system keyboard
// and the emoji keyboard, and a send button. While the player types it
// grows upwards to at most four lines and rides on the keyboard; it takes
// every touch of its superview then, so that a tap outside it ends editing.
// Idle, it is 44 points high. The owner learns of a send through its
// delegate and reads the text with plainText.
#include <cstddef>
#include <string>

#include "views/StickerKeyboard.h"
#include "views/TextView.h"

namespace ks_emoji {
// How many UTF-16 units the delete key removes before `caret`: the whole
// flag (two regional indicators), emoji with its skin tone, emoji with
// U+FE0F or single emoji that ends there, as one scan from the start of the
// text finds them (without overlaps; the scan starts after the last unit
// that no match can hold); else one character (a surrogate pair
// whole, a lone surrogate alone). 0 at the start.
size_t deleteLengthBefore(const std::u16string& text, size_t caret);
}  // namespace ks_emoji

class KSInputView;

// The owner's hooks; each has a default (editing may begin).
class KSInputViewDelegate {
public:
    virtual ~KSInputViewDelegate() = default;
    virtual bool inputViewShouldBeginEditing(KSInputView*) { return true; }
    virtual void inputViewDidEndEditing(KSInputView*) {}
    virtual void inputViewDidChange(KSInputView*) {}
    virtual void inputViewDidClickSendButton(KSInputView*) {}
};

class KSInputView : public platform::ui::View,
                    public platform::ui::TextViewDelegate,
                    public platform::ui::EmojiKeyboardDelegate {
public:
    static constexpr double kIdleHeight = 44;
    static constexpr double kLineGap = 5;
    static constexpr double kFontSize = 16;
    static constexpr const char* kPlaceholder = "请输入评论内容";
    // Keyboards.
    static constexpr unsigned kNoKeyboard = 0, kSystemKeyboard = 1, kEmojiKeyboard = 2;

    static ge::RefPtr<KSInputView> create(const platform::ui::Rect& frame = {}) {
        return platform::ui::make<KSInputView>(frame);
    }
    explicit KSInputView(const platform::ui::Rect& frame = {});
    ~KSInputView() override;
    const char* kindName() const override { return "KSInputView"; }

    // Held weakly: the owner clears it when it goes.
    KSInputViewDelegate* delegate = nullptr;
    unsigned keyboardType() const { return _keyboardType; }
    bool keepsPreModeTextViewWillEdited() const { return _keepsPreMode; }

    platform::ui::TextView* textView() const { return _textView.get(); }
    platform::ui::View* bottomBGView() const { return _bottomBGView.get(); }
    platform::ui::TouchInsetButton* emojiBtn() const { return _emojiBtn.get(); }
    platform::ui::Button* sendBtn() const { return _sendBtn.get(); }
    platform::ui::View* bgView() const { return _bgView.get(); }
    platform::ui::EmojiKeyboard* stickerKeyboard() const { return _stickerKeyboard.get(); }
    // The emoji button's image ("ks_tab_emoji0.png" or "ks_tab_emoji1.png").
    const std::string& emojiImageName() const { return _emojiImageName; }
    // The hairline along the top edge (one physical pixel) and its colour.
    platform::ui::Rect topLineRect() const;
    static platform::ui::Color topLineColor();

    // Every frame change also places the white filler below the bar.
    void setFrame(const platform::ui::Rect& frame);
    // Nothing when unchanged; else over 0.25 s when animated.
    void setFrame(const platform::ui::Rect& frame, bool animated);
    void layoutSubviews() override;

    platform::ui::Rect frameSendBtn() const;
    platform::ui::Rect frameEmojiBtn() const;
    platform::ui::Rect frameTextView() const;
    platform::ui::Rect frameBgView() const;
    double heightThatFits() const;
    double heightWithLine(long lines) const;

    void refreshTextUI();
    void clearText();
    std::string plainText() const;
    void changeKeyboardTo(unsigned type);

    void toggleKeyboardDidClick();
    void doSendBtnClick();

    bool pointInside(platform::ui::Point point) const override;
    void touchesBegan(const platform::ui::Touch& touch) override;
    bool isFirstResponder() const;
    bool resignFirstResponder();

    // Text view.
    bool textViewShouldBeginEditing(platform::ui::TextView* textView) override;
    bool textViewShouldChangeText(platform::ui::TextView* textView, platform::ui::TextRange range,
                                  const std::u16string& replacement) override;
    void textViewDidChange(platform::ui::TextView* textView) override;
    void textViewDidEndEditing(platform::ui::TextView* textView) override;
    // Emoji keyboard.
    void emojiKeyboardDidSelectEmoji(platform::ui::EmojiKeyboard* keyboard, const std::string& emoji) override;
    void emojiKeyboardDidClickDelete(platform::ui::EmojiKeyboard* keyboard) override;
    void emojiKeyboardDidClickSend(platform::ui::EmojiKeyboard* keyboard) override;

private:
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void setEmojiImage(const std::string& name);
    double bottomInset() const;

    unsigned _keyboardType = kSystemKeyboard;
    bool _keepsPreMode = true;
    std::string _emojiImageName;
    ge::RefPtr<platform::ui::TextView> _textView;
    ge::RefPtr<platform::ui::View> _bottomBGView;
    ge::RefPtr<platform::ui::TouchInsetButton> _emojiBtn;
    ge::RefPtr<platform::ui::Button> _sendBtn;
    ge::RefPtr<platform::ui::View> _bgView;
    ge::RefPtr<platform::ui::EmojiKeyboard> _stickerKeyboard;
};
