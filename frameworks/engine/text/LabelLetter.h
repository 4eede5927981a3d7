#pragma once
// One letter of an atlas-based label handed out as a sprite: a child of the
// label that shares its page texture and, instead of drawing itself, writes
// its transformed quad into its slot of the label's page batch. Hiding it
// makes that quad transparent; the slot stays.
#include "scene/Sprite.h"

namespace ge {

class LabelLetter : public Sprite {
public:
    // A letter without texture (a glyph of zero size): it writes nothing.
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    void setVisible(bool visible) override;
    bool isLetterVisible() const { return _letterVisible; }
    void draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) override {}
    void updateTransform() override;
    void updateColor() override;

private:
    // The slot is written only while it lies among the atlas's quads.
    bool slotValid() const;

    bool _letterVisible = true;
};

}  // namespace ge
