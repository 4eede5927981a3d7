#pragma once
// A GL context, the sprite fixtures as resource root and the Director's
// texture cache emptied afterwards (its textures die with the context).
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "TextureTestSupport.h"
#include "core/Director.h"
#include "renderer/TextureCache.h"

namespace ge::test {

class SpriteTest : public GLTest {
protected:
    void TearDown() override { textureCache()->removeAllTextures(); }

    static TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

    SpriteFixtureRoot root;
};

}  // namespace ge::test
