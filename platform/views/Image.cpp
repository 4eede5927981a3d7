/*
 * Makes images of two kinds: a PNG file, kept as its path and the size read from its header, and a
 * block of RGBA pixels held in memory. named turns a resource name into a path and passes it to
 * contentsOfFile, which reads the file but does not decode its pixels. Input that fails the size
 * checks yields null instead of an image.
 */
#include "views/Image.h"

#include "core/FileUtils.h"
#include "core/Log.h"

namespace platform::ui {
namespace {
constexpr int kMaxSide = 16384;

// Each byte goes through uint8_t first, because a signed char of 0x80 or more would spread ones
// over the higher bits. The caller makes sure that four bytes exist at the offset.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}
}  // namespace

// Looks at the first 24 bytes only: 8 of signature, 4 of length, 4 of type and 4 for each side.
// The result says nothing about the data after them.
std::optional<Size> Image::pngSize(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The signature, then the first chunk: its length (13), "IHDR", width, height.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0) return std::nullopt;
    if (bigEndian32(bytes, 8) != 13 || bytes.compare(12, 4, "IHDR") != 0) return std::nullopt;
    uint32_t width = bigEndian32(bytes, 16);
    uint32_t height = bigEndian32(bytes, 20);
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    return Size{double(width), double(height)};
}

ge::RefPtr<Image> Image::contentsOfFile(const std::string& path) {
    ge::FileUtils* files = ge::FileUtils::getInstance();
    if (!files || path.empty()) return nullptr;
    ge::Data data = files->getDataFromFile(path);
    std::string bytes(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
    auto size = pngSize(bytes);
    if (!size) {
        ge::log("Image: \"%s\" is not a PNG that can be shown", path.c_str());
        return nullptr;
    }
    auto image = ge::RefPtr<Image>::adopt(new Image());
    image->_path = path;
    image->_width = int(size->width);
    image->_height = int(size->height);
    return image;
}

ge::RefPtr<Image> Image::named(const std::string& name) {
    ge::FileUtils* files = ge::FileUtils::getInstance();
    if (!files || name.empty()) return nullptr;
    std::string file = name;
    // A name without a dot gets the extension, so "icon" becomes "icon.png"; one with a dot is
    // used as given.
    if (file.find('.') == std::string::npos) file += ".png";
    std::string path = files->fullPathForFilename(file);
    if (path.empty() || !files->isFileExist(path)) {
        ge::log("Image: no image \"%s\" in the resources", name.c_str());
        return nullptr;
    }
    return contentsOfFile(path);
}

// The buffer must match the size exactly, so 2 by 3 pixels need 24 bytes. It is taken by value and
// moved in, leaving the image its own copy unless the caller moves too.
ge::RefPtr<Image> Image::fromPixels(int width, int height, std::vector<uint8_t> rgba) {
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != size_t(width) * size_t(height) * 4)
        return nullptr;
    auto image = ge::RefPtr<Image>::adopt(new Image());
    image->_width = width;
    image->_height = height;
    image->_pixels = std::move(rgba);
    return image;
}

}  // namespace platform::ui
