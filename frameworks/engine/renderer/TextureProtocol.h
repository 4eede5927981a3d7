#pragma once
// Interfaces of nodes that draw with a blend function, and of those that draw
// a texture as well (sprites, batch nodes, atlas nodes, motion streaks).
#include "core/math/Color.h"

namespace ge {

class Texture2D;

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace ge
