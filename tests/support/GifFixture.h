#pragma once
// GIF pictures made in memory with giflib's encoder, for the tests of the
// GIF decoder and of the screens that show one.
#include <gif_lib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ge::test {

struct GifFrameSpec {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // width × height colour indices
    int delayHundredths = 10;
    int transparent = -1;          // an index drawn as nothing, or -1
    int disposal = DISPOSAL_UNSPECIFIED;
    bool interlace = false;
};

// A GIF of `width` × `height` with a global palette of RGB triples
// (padded to a power of two) and the frames given; empty on failure.
inline std::string makeGif(int width, int height, const std::vector<uint32_t>& palette,
                           const std::vector<GifFrameSpec>& frames) {
    std::string out;
    auto write = [](GifFileType* gif, const GifByteType* bytes, int count) {
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), size_t(count));
        return count;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&out, write, &error);
    if (!gif) return {};
    int size = 2;
    while (size < int(palette.size())) size *= 2;
    std::vector<GifColorType> colours(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colours[i] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8), GifByteType(palette[i])};
    ColorMapObject* map = GifMakeMapObject(size, colours.data());
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    for (const GifFrameSpec& f : frames) {
        GraphicsControlBlock control{f.disposal, false, f.delayHundredths, f.transparent};
        GifByteType extension[4];
        size_t length = EGifGCBToExtension(&control, extension);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr) == GIF_OK;
        std::vector<GifPixelType> rows(f.indices.begin(), f.indices.end());
        if (f.interlace) {
            static const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < f.height; y += steps[pass])
                    ok = ok && EGifPutLine(gif, &rows[size_t(y * f.width)], f.width) == GIF_OK;
        } else {
            for (int y = 0; y < f.height; ++y) ok = ok && EGifPutLine(gif, &rows[size_t(y * f.width)], f.width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return out;
}

// Two frames of 4 × 4: red, then a blue 2 × 2 square at (1, 1) over it,
// shown 0.5 s and 0.2 s.
inline std::string twoFrameGif() {
    GifFrameSpec first{0, 0, 4, 4, std::vector<uint8_t>(16, 0), 50};
    GifFrameSpec second{1, 1, 2, 2, std::vector<uint8_t>(4, 1), 20};
    return makeGif(4, 4, {0xff0000, 0x0000ff}, {first, second});
}

}  // namespace ge::test
