#pragma once
// An image as the toolkit sees it: where it came from (a file of the app's
// resources) and its size in pixels, read from the PNG header; or pixels
// made in memory (a rendered view). Decoding for drawing is the engine's
// (the view overlay hands the path to its texture cache).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/RefPtr.h"
#include "views/ViewTypes.h"

namespace platform::ui {

class Image : public ge::Ref {
public:
    // A PNG of the app's resources by name ("pay_wx.png"; without an
    // extension ".png" is tried); null (logged) when there is none or it is
    // not a PNG.
    static ge::RefPtr<Image> named(const std::string& name);
    // A PNG file by path; null (logged) when it cannot be read as one.
    static ge::RefPtr<Image> contentsOfFile(const std::string& path);
    // RGBA pixels, rows top-down (width × height × 4 bytes); null when the
    // sizes do not match.
    static ge::RefPtr<Image> fromPixels(int width, int height, std::vector<uint8_t> rgba);

    // The width and height of a PNG from its header, or nullopt when the
    // bytes do not begin as a PNG with sizes from 1 to 16384.
    static std::optional<Size> pngSize(const std::string& bytes);

    const std::string& path() const { return _path; }
    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    Size size() const { return {double(_width), double(_height)}; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }

private:
    std::string _path;
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
};

}  // namespace platform::ui
