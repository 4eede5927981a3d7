#pragma once
// The sticker keyboard's parts: an emoji keyboard (pages of emoji keys, a
// delete key and a send key, each reported to its delegate) shown as a
// text view's input view, and a button whose touch area reaches past its
// frame by edge insets.
#include <string>
#include <vector>

#include "views/Controls.h"

namespace platform::ui {

class EmojiKeyboard;

class EmojiKeyboardDelegate {
public:
    virtual ~EmojiKeyboardDelegate() = default;
    virtual void emojiKeyboardDidSelectEmoji(EmojiKeyboard*, const std::string& emoji) {}
    virtual void emojiKeyboardDidClickDelete(EmojiKeyboard*) {}
    virtual void emojiKeyboardDidClickSend(EmojiKeyboard*) {}
};

class EmojiKeyboard : public View {
public:
    static constexpr double kFittingHeight = 216;
    static constexpr int kColumns = 8;
    static constexpr int kRows = 3;
    static constexpr double kKeyBarHeight = 44;

    static ge::RefPtr<EmojiKeyboard> create(const Rect& frame = {}) { return make<EmojiKeyboard>(frame); }
    explicit EmojiKeyboard(const Rect& frame = {});
    const char* kindName() const override { return "EmojiKeyboard"; }

    // The height the keyboard wants (any width).
    static double fittingHeight() { return kFittingHeight; }
    void setDelegate(EmojiKeyboardDelegate* delegate) { _delegate = delegate; }
    EmojiKeyboardDelegate* delegate() const { return _delegate; }

    // Every emoji offered, in order; a page holds kColumns × kRows of them.
    static const std::vector<std::string>& emoji();
    size_t pageCount() const;
    size_t currentPage() const { return _page; }
    // Shows a page (clamped), rebuilding its keys.
    void showPage(size_t page);
    const std::vector<Button*>& emojiButtons() const { return _keys; }
    Button* deleteButton() const { return _delete.get(); }
    Button* sendButton() const { return _send.get(); }
    void layoutSubviews() override;

private:
    void buildPage();

    EmojiKeyboardDelegate* _delegate = nullptr;
    size_t _page = 0;
    std::vector<Button*> _keys;
    ge::RefPtr<Button> _delete;
    ge::RefPtr<Button> _send;
};

// A button whose touch area is its bounds grown by the insets (negative
// values reach outwards, as the platform's edge insets do).
class TouchInsetButton : public Button {
public:
    static ge::RefPtr<TouchInsetButton> create(const Rect& frame = {}) { return make<TouchInsetButton>(frame); }
    explicit TouchInsetButton(const Rect& frame = {}) : Button(frame) {}
    const char* kindName() const override { return "TouchInsetButton"; }
    const EdgeInsets& touchInsets() const { return _touchInsets; }
    void setTouchInsets(const EdgeInsets& insets) { _touchInsets = insets; }
    bool pointInside(Point point) const override;

private:
    EdgeInsets _touchInsets;
};

}  // namespace platform::ui
