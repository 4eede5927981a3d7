/*
 * Shows a fixed emoji list one page at a time and passes taps on to a delegate. showPage picks the
 * page, buildPage replaces the key buttons, and layoutSubviews places them in a grid above a bar
 * with the delete and send buttons, which stay across page changes. Taps do nothing while no
 * delegate is set. The hit test of the inset button is here too.
 */
#include "views/StickerKeyboard.h"

#include <algorithm>

namespace platform::ui {

EmojiKeyboard::EmojiKeyboard(const Rect& frame) {
    setFrame(frame);
    setBackgroundColor(Color::white(0.96));
    _delete = Button::create();
    _delete->setTitle("⌫");
    _delete->setAccessibilityId("emoji_delete");
    _delete->addAction(ControlEvent::TouchUpInside, [this](Control*) {
        if (_delegate) _delegate->emojiKeyboardDidClickDelete(this);
    });
    _send = Button::create();
    _send->setTitle("发送");
    _send->setAccessibilityId("emoji_send");
    _send->addAction(ControlEvent::TouchUpInside, [this](Control*) {
        if (_delegate) _delegate->emojiKeyboardDidClickSend(this);
    });
    addSubview(_delete.get());
    addSubview(_send.get());
    buildPage();
}

const std::vector<std::string>& EmojiKeyboard::emoji() {
    // Faces, hands (with and without a skin tone), symbols that take a
    // variation selector, and flags.
    static const std::vector<std::string> all = {
        "😀", "😁", "😂", "🤣", "😃", "😄", "😅", "😆", "😉", "😊", "😋", "😎", "😍", "😘", "🥰", "😗",
        "🙂", "🤗", "🤩", "🤔", "🤨", "😐", "😑", "😶", "🙄", "😏", "😣", "😥", "😮", "🤐", "😯", "😪",
        "😫", "😴", "😌", "😛", "😜", "😝", "🤤", "😒", "😓", "😔", "😕", "🙃", "🤑", "😲", "🙁", "😖",
        "👍", "👍🏻", "👍🏽", "👍🏿", "👏", "👏🏼", "🙏", "💪", "👌", "✌️", "☝️", "✋", "🤝", "❤️", "💔", "⭐",
        "☀️", "☁️", "⚡", "❄️", "🔥", "🎉", "🎁", "🏆", "🇨🇳", "🇯🇵", "🇺🇸", "🇬🇧", "🇫🇷", "🇩🇪", "🇰🇷", "🇮🇹",
    };
    return all;
}

size_t EmojiKeyboard::pageCount() const {
    const size_t perPage = size_t(kColumns * kRows);
    // Rounds up: 80 emoji at 24 a page make 4 pages, the last with 8 keys.
    return (emoji().size() + perPage - 1) / perPage;
}

void EmojiKeyboard::showPage(size_t page) {
    // Pages count from 0; the list is never empty, so the subtraction cannot wrap.
    _page = std::min(page, pageCount() - 1);
    buildPage();
}

void EmojiKeyboard::buildPage() {
    // _keys holds plain pointers, so the old keys leave the view and the list together before new
    // ones are made.
    for (Button* key : _keys) key->removeFromSuperview();
    _keys.clear();
    const size_t perPage = size_t(kColumns * kRows);
    const size_t first = _page * perPage;
    for (size_t i = first; i < std::min(emoji().size(), first + perPage); ++i) {
        auto key = Button::create();
        const std::string text = emoji()[i];
        key->setTitle(text);
        // The text is captured by value, as the local is gone when the key is tapped.
        key->addAction(ControlEvent::TouchUpInside, [this, text](Control*) {
            if (_delegate) _delegate->emojiKeyboardDidSelectEmoji(this, text);
        });
        addSubview(key.get());
        _keys.push_back(key.get());
    }
    layoutSubviews();
}

void EmojiKeyboard::layoutSubviews() {
    const Rect area = bounds();
    const double keyWidth = area.width / kColumns;
    // A height of 216 leaves 172 for 3 rows, about 57.3 each; a keyboard shorter than the bar gets
    // keys of height 0, not a negative one.
    const double keyHeight = std::max(0.0, area.height - kKeyBarHeight) / kRows;
    for (size_t i = 0; i < _keys.size(); ++i) {
        // Keys fill row by row: index 10 lands in column 2 of row 1.
        const double column = double(i % kColumns), row = double(i / kColumns);
        _keys[i]->setFrame({column * keyWidth, row * keyHeight, keyWidth, keyHeight});
    }
    const double barTop = std::max(0.0, area.height - kKeyBarHeight);
    _send->setFrame({area.width - 70, barTop, 70, kKeyBarHeight});
    _delete->setFrame({area.width - 140, barTop, 70, kKeyBarHeight});
}

bool TouchInsetButton::pointInside(Point point) const {
    // Left and right insets of -10 on a button 40 wide accept x from -10 over a width of 60.
    const Rect grown{_touchInsets.left, _touchInsets.top, bounds().width - _touchInsets.left - _touchInsets.right,
                     bounds().height - _touchInsets.top - _touchInsets.bottom};
    return grown.contains(point);
}

}  // namespace platform::ui
