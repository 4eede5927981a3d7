/*
 * Keeps one letter's sprite in step with its quad in a shared texture atlas. Position changes
 * arrive through updateTransform and colour changes through updateColor; both alter _quad and copy
 * it to slot _atlasIndex, provided slotValid accepts that slot.
 */
#include "text/LabelLetter.h"

#include <new>

#include "renderer/TextureAtlas.h"

namespace ge {

LabelLetter* LabelLetter::create() {
    return createWith<LabelLetter>([](LabelLetter* letter) { return letter->init(); });
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createWith<LabelLetter>([&](LabelLetter* letter) {
        if (!letter->initWithTexture(texture, rect, rotated)) return false;
        // The label draws the letter's quad; the sprite never draws itself.
        letter->Sprite::setVisible(false);
        return true;
    });
}

// Guards the atlas writes: a slot at or past the current quad total is skipped.
bool LabelLetter::slotValid() const {
    return _textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads();
}

// Leaves the sprite's own visibility off and hides the letter by writing alpha 0 into its quad.
void LabelLetter::setVisible(bool visible) {
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::updateTransform() {
    if (isDirty()) {
        _transformToBatch = getNodeToParentTransform();
        placeQuadCorners();
        if (slotValid()) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    if (!_textureAtlas) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _letterVisible ? _displayedOpacity : 0);
    // Multiplies by color.a, not the displayed opacity, so a hidden letter's channels become 0 as
    // well and add nothing under premultiplied blending.
    if (_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;
    if (slotValid()) _textureAtlas->updateQuad(&_quad, _atlasIndex);
}

}  // namespace ge
