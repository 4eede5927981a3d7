/*
 * Builds the white caret bar in memory, as a one-colour RGB texture wrapped in a hidden sprite.
 */
#include "ui/Caret.h"

#include <cstdint>
#include <new>
#include <vector>

#include "core/RefPtr.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace ge::ui {

Sprite* createCaretSprite() {
    // Three bytes a texel and no alpha: 4 x 30 x 3 = 360 bytes of 0xFF, white so that a tint shows
    // unchanged.
    const std::vector<uint8_t> white(kCaretWidth * kCaretHeight * 3, 0xFF);
    RefPtr<Texture2D> texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
    if (!texture || !texture->initWithData(white.data(), static_cast<ssize_t>(white.size()), PixelFormat::RGB888,
                                           kCaretWidth, kCaretHeight, Size(kCaretWidth, kCaretHeight))) {
        return nullptr;
    }
    Sprite* sprite = Sprite::createWithTexture(texture.get());
    if (sprite) sprite->setVisible(false);
    return sprite;
}

}  // namespace ge::ui
