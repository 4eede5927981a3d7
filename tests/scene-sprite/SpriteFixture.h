#pragma once
// A GL context and the sprite fixtures as resource root; the engine is reset
// afterwards, while the context lives (the cached textures die with it).
#include <gtest/gtest.h>

#include "EngineTest.h"
#include "TextureTestSupport.h"
#include "core/Director.h"
#include "renderer/TextureCache.h"

namespace ge::test {

class SpriteTest : public GLTest {
protected:
    void TearDown() override { resetEngine(); }

    static TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

    SpriteFixtureRoot root;
};

}  // namespace ge::test
