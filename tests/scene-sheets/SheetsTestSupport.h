#pragma once
// Textures made in memory for the sheet, atlas and batch tests, and a GL
// fixture with tests/fixtures/sheets as the resource root.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ResourceRoot.h"
#include "EngineTest.h"
#include "core/Director.h"
#include "core/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/SpriteFrameCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/Types.h"

namespace ge::test {

// A texture of one colour, not premultiplied; autoreleased.
inline Texture2D* solidTexture(int width, int height, uint8_t r = 255, uint8_t g = 255, uint8_t b = 255) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = 255;
    }
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, width, height,
                          Size(static_cast<float>(width), static_cast<float>(height)));
    texture->autorelease();
    return texture;
}

// A texture from the sheets fixtures (PNG with alpha: premultiplied).
inline Texture2D* fixtureTexture(const std::string& name) {
    auto* image = new Image();
    const bool ok = image->initWithImageFile(std::string(GE_TEST_FIXTURES) + "/sheets/" + name);
    Texture2D* texture = nullptr;
    if (ok) {
        texture = new Texture2D();
        texture->initWithImage(image);
        texture->autorelease();
    }
    image->release();
    return texture;
}

// A quad whose first vertex x marks it.
inline V3F_C4B_T2F_Quad markedQuad(float mark) {
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices.x = mark;
    return quad;
}

// A GL context with the sheet fixtures as resource root; the engine is reset
// afterwards, while the context lives (the caches' textures die with it).
class SheetsTest : public GLTest {
protected:
    void TearDown() override { resetEngine(); }

    static SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }

    ResourceRoot root{std::string(GE_TEST_FIXTURES) + "/sheets"};
};

}  // namespace ge::test
