#pragma once
// Images of 3 x 3 cells of distinct colours for the nine-slice and button
// tests, written as PNG files, and the colour each cell shows.
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "WindowStage.h"
#include "renderer/Image.h"

namespace uitest {

// Row by row from the top: top-left, top, top-right, left, centre, right,
// bottom-left, bottom, bottom-right.
inline const ge::test::RGBA kCells[9] = {
    {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},     {255, 255, 0, 255}, {255, 0, 255, 255},
    {0, 255, 255, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {255, 128, 0, 255},
};

// A (3 x cell) square image; with `rotated` it is stored a quarter turn
// clockwise, as sprite sheets store rotated frames.
inline std::string writeCells(const ge::test::TempDir& dir, const std::string& name, int cell, bool rotated = false) {
    const int side = 3 * cell;
    std::vector<unsigned char> pixels(static_cast<size_t>(side * side * 4));
    for (int iy = 0; iy < side; ++iy) {
        for (int ix = 0; ix < side; ++ix) {
            const ge::test::RGBA& c = kCells[(iy / cell) * 3 + ix / cell];
            const int tx = rotated ? side - 1 - iy : ix;
            const int ty = rotated ? ix : iy;
            unsigned char* p = &pixels[static_cast<size_t>((ty * side + tx) * 4)];
            for (int k = 0; k < 4; ++k) p[k] = c[k];
        }
    }
    ge::Image image;
    image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8);
    const std::string path = (dir.path() / name).string();
    image.saveToFile(path, false);
    return path;
}

inline bool near(const ge::test::RGBA& a, const ge::test::RGBA& b, int tolerance = 2) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(int(a[k]) - int(b[k])) > tolerance) return false;
    }
    return true;
}

inline std::string show(const ge::test::RGBA& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

}  // namespace uitest
