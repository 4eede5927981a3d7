#pragma once
// Reference images of labels: where a label is put for them and how the
// surface is compared (each channel within a small tolerance, to allow for
// rasteriser rounding). GE_UPDATE_TEXT_REFERENCES=1 writes the surface as
// the new reference instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "WindowStage.h"
#include "renderer/Image.h"
#include "text/Label.h"

namespace ge::test {

inline void placeForReference(ge::Label* label, const ge::Color4B& color) {
    label->setAnchorPoint(ge::Vec2(0, 0));
    label->setPosition(ge::Vec2(4, 4));
    label->setTextColor(color);
}

inline std::string textReference(const std::string& name) {
    return std::string(GE_TEST_FIXTURES) + "/text/" + name;
}

// The surface, rows top-down (as images are stored).
inline std::vector<uint8_t> surfaceTopDown(const WindowStage& stage, int width, int height) {
    std::vector<uint8_t> bottomUp = stage.pixels();
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.begin() + static_cast<long>(row * (height - 1 - y)), row,
                    topDown.begin() + static_cast<long>(row * y));
    }
    return topDown;
}

inline void expectMatchesReference(const WindowStage& stage, const std::string& name, int width = 160,
                                   int height = 64) {
    std::vector<uint8_t> pixels = surfaceTopDown(stage, width, height);
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 0 ? 1 : 0;
    EXPECT_GT(lit, 50u) << "the text was not drawn";
    const std::string path = textReference(name);
    const char* update = std::getenv("GE_UPDATE_TEXT_REFERENCES");
    if (update && std::string(update) == "1") {
        ge::Image image;
        ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
        ASSERT_TRUE(image.saveToFile(path, true));
        return;
    }
    ge::Image reference;
    ASSERT_TRUE(reference.initWithImageFileFullPath(path)) << path;
    ASSERT_EQ(reference.getWidth(), width);
    ASSERT_EQ(reference.getHeight(), height);
    // Colour only: the reference is stored as RGB.
    ASSERT_EQ(reference.getDataLen(), static_cast<ssize_t>(width) * height * 3);
    const unsigned char* expected = reference.getData();
    int worst = 0;
    size_t off = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        int d = std::abs(int(pixels[i]) - int(expected[i / 4 * 3 + i % 4]));
        worst = std::max(worst, d);
        if (d > 24) ++off;
    }
    EXPECT_LE(off, pixels.size() / 1000) << "channels differing by more than 24 (worst " << worst << ")";
}

}  // namespace ge::test
