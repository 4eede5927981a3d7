/*
 * Turns an image into PNG bytes and stores them in the album folder under a free numbered name.
 * write does all the work at once and returns an error text, or nullopt on success; saveImage
 * passes that outcome to the completion through the main queue. Pixels held in memory are encoded
 * with libpng, while an image without them has its file copied byte for byte.
 */
#include "app/PhotoAlbum.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/AtomicFile.h"
#include "foundation/MainQueue.h"

namespace platform {
namespace {

// Pictures are named IMG_1.png up to this.
constexpr unsigned kMaxPictures = 99999;

std::string defaultFolder() {
    // A variable that is set but empty counts as unset; without a usable HOME the folder is
    // "./Pictures".
    if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures) return pictures;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Pictures";
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// libpng does not allow its error handler to return, so this jumps back to the setjmp in
// encodePng.
void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// RGBA rows top-down to PNG bytes; nullopt when libpng fails.
std::optional<std::string> encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    // bytes and rows are built before setjmp, so that a jump back from a failing libpng call does
    // not skip over their construction or destruction.
    std::string bytes;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // Any libpng error in the calls below lands here with a nonzero setjmp result, and the structs
    // are freed before giving up.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return std::nullopt;
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < height; ++y) {
        // A row takes width * 4 bytes, so in a picture 10 pixels wide row 2 starts at byte 80. The
        // caller must pass at least width * height * 4 bytes.
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4]);
    }
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace

PhotoAlbum& PhotoAlbum::shared() {
    static PhotoAlbum album;
    return album;
}

PhotoAlbum::PhotoAlbum() { reset(); }

void PhotoAlbum::reset() {
    _folder = defaultFolder();
    _authorized = true;
    _saved.clear();
}

std::optional<std::string> PhotoAlbum::write(const ui::Image* image) {
    if (!_authorized) return std::string("the app may not add pictures to the album");
    if (!image || image->pixelWidth() < 1 || image->pixelHeight() < 1) return std::string("no picture to save");
    std::optional<std::string> png;
    if (!image->pixels().empty()) {
        png = encodePng(image->pixelWidth(), image->pixelHeight(), image->pixels());
    } else {
        std::ifstream in(image->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // A file that could not be opened leaves the stream failed, so png stays unset and the
        // error below is returned.
        if (in) png = bytes.str();
    }
    if (!png) return std::string("the picture could not be encoded");
    // Makes only the last folder of the path, so its parent must exist; a folder that is already
    // there is fine.
    if (::mkdir(_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "the pictures folder cannot be made: " + std::string(std::strerror(errno));
    }
    // A new name each time, taken so that no picture is ever replaced:
    // another process of the game saving at the same moment takes the
    // next free name, and a success means this picture is in the album.
    ge::AtomicFileWriter writer(_folder + "/IMG.png", 0600);
    writer.write(png->data(), png->size());
    std::string path;
    // Attempts count from 0 and names from 1: attempt 0 gives IMG_1.png.
    const auto nameOf = [this](unsigned attempt) { return _folder + "/IMG_" + std::to_string(attempt + 1) + ".png"; };
    if (!writer.commitUnderFreeName(nameOf, kMaxPictures, &path)) {
        if (errno == EEXIST) return std::string("the pictures folder is full");
        return "the picture could not be written to " + _folder + ": " + std::strerror(errno);
    }
    // Reached only after a successful commit, so the list names no picture that failed to save.
    _saved.push_back(path);
    return std::nullopt;
}

void PhotoAlbum::saveImage(const ui::Image* image, Completion completion) {
    std::optional<std::string> error = write(image);
    if (!completion) return;
    // The error is moved into the queued function because the local one is gone by the time it
    // runs.
    MainQueue::shared().async([completion = std::move(completion), error = std::move(error)] { completion(error); });
}

}  // namespace platform
