#pragma once
// The caret of the text-entry widgets: a white bar sprite of kCaretWidth x
// kCaretHeight texels, hidden, that its owner scales to its text and
// tints. Each caret has a texture of its own (120 texels).
namespace ge {
class Sprite;
}

namespace ge::ui {

constexpr int kCaretWidth = 4;
constexpr int kCaretHeight = 30;

// Null when the texture cannot be made.
Sprite* createCaretSprite();

}  // namespace ge::ui
