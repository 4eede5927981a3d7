/*
 * Decodes GIF bytes in memory into full-size RGBA frames with giflib, then plays them by swapping
 * the image view's picture from a timer. decodeGif walks the file's records with one canvas
 * carried from frame to frame and one control block carried from an extension to the next image,
 * and rejects the whole file at the first bad record. loadData starts the chain of timers and
 * showNext continues it. Loading and destruction both cancel pending timers, whose callbacks hold
 * a bare pointer to the view.
 */
#include "views/GifView.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "views/Clock.h"

namespace platform::ui {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kMaxFrames = 1000;

struct Reader {
    const std::string* bytes;
    size_t offset = 0;
};

// The read callback for giflib. It hands over at most what is left and returns that count, so a
// short count tells giflib the data has run out. A negative request counts as zero, since as a
// size_t it would become huge.
int readBytes(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    size_t left = reader->bytes->size() - reader->offset;
    size_t count = std::min(left, size_t(wanted > 0 ? wanted : 0));
    std::memcpy(out, reader->bytes->data() + reader->offset, count);
    reader->offset += count;
    return int(count);
}

// Lets the unique_ptr close the decoder on every early return of decodeGif.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Draws one frame's colour indices onto the canvas.
bool compose(std::vector<uint8_t>& canvas, int width, const GifImageDesc& desc, const ColorMapObject& colours,
             const std::vector<GifPixelType>& raster, int transparent) {
    for (int y = 0; y < desc.Height; ++y) {
        for (int x = 0; x < desc.Width; ++x) {
            int index = raster[size_t(y) * size_t(desc.Width) + size_t(x)];
            // A transparent pixel leaves the canvas alone, so earlier frames show through.
            // NO_TRANSPARENT_COLOR is -1, which no index equals.
            if (index == transparent) continue;
            if (index >= colours.ColorCount) return false;
            const GifColorType& c = colours.Colors[index];
            // The caller has checked that the frame fits the canvas, so this needs no bounds test.
            // On a canvas 100 wide, pixel (2, 1) of a frame at left 10, top 5 starts at byte (6 *
            // 100 + 12) * 4 = 2448.
            uint8_t* pixel = &canvas[(size_t(desc.Top + y) * size_t(width) + size_t(desc.Left + x)) * 4];
            pixel[0] = c.Red;
            pixel[1] = c.Green;
            pixel[2] = c.Blue;
            pixel[3] = 255;
        }
    }
    return true;
}

// The frame's rows in picture order (an interlaced frame comes in four
// passes).
bool readRaster(GifFileType* gif, const GifImageDesc& desc, std::vector<GifPixelType>& raster) {
    raster.assign(size_t(desc.Width) * size_t(desc.Height), 0);
    auto row = [&](int y) { return DGifGetLine(gif, &raster[size_t(y) * size_t(desc.Width)], desc.Width) == GIF_OK; };
    if (!desc.Interlace) {
        for (int y = 0; y < desc.Height; ++y)
            if (!row(y)) return false;
        return true;
    }
    // For a height of 10 the passes deliver rows 0 and 8, then 4, then 2 and 6, then the odd rows,
    // so each row is filled once.
    static const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < desc.Height; y += steps[pass])
            if (!row(y)) return false;
    return true;
}

}  // namespace

std::optional<GifAnimation> decodeGif(const std::string& bytes) {
    Reader reader{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readBytes, &error));
    if (!gif) return std::nullopt;
    const int width = gif->SWidth, height = gif->SHeight;
    // Rejecting sides below 1 also keeps the division below from dividing by zero. The frame limit
    // comes to 4 for a picture of 4096 by 4096, and stays at 1000 for one of 200 by 200.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
    // Every frame is kept whole: at most 64 M pixels in all.
    const size_t maxFrames = std::min<size_t>(kMaxFrames, (size_t(1) << 26) / (size_t(width) * size_t(height)));

    GifAnimation animation;
    std::vector<uint8_t> canvas(size_t(width) * size_t(height) * 4, 0);
    std::vector<GifPixelType> raster;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return std::nullopt;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) return std::nullopt;
            // block[0] is the length and the fields follow it, so a block too short to hold them
            // is passed over unparsed.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 &&
                DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK)
                return std::nullopt;
            // Reads the extension to its end, whatever its kind, or the next record type would be
            // read from the middle of it.
            while (block)
                if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) return std::nullopt;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (animation.frames.size() >= maxFrames || DGifGetImageDesc(gif.get()) != GIF_OK) return std::nullopt;
            const GifImageDesc desc = gif->Image;
            const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
            // Subtracting the frame's size from the canvas's, rather than adding it to the offset,
            // cannot overflow. compose and the clearing below rely on this check to stay inside
            // the canvas.
            if (!colours || desc.Left < 0 || desc.Top < 0 || desc.Width < 1 || desc.Height < 1 ||
                desc.Left > width - desc.Width || desc.Top > height - desc.Height)
                return std::nullopt;
            if (!readRaster(gif.get(), desc, raster)) return std::nullopt;
            // The copy must be taken before compose draws, and is made only for a frame that asks
            // to be undone.
            std::vector<uint8_t> before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas : std::vector<uint8_t>();
            if (!compose(canvas, width, desc, *colours, raster, control.TransparentColor)) return std::nullopt;
            animation.frames.push_back(Image::fromPixels(width, height, canvas));
            // Delays are in hundredths of a second: 5 gives 0.05 s, while 0 and 1 give 0.1 s.
            animation.delays.push_back(control.DelayTime < 2 ? 0.1 : control.DelayTime / 100.0);
            // Disposal comes after the frame is stored, so it changes only what the next frame is
            // drawn over. The frame's area is cleared to transparent, not to a background colour.
            if (control.DisposalMode == DISPOSE_BACKGROUND) {
                for (int y = 0; y < desc.Height; ++y)
                    std::fill_n(&canvas[(size_t(desc.Top + y) * size_t(width) + size_t(desc.Left)) * 4],
                                size_t(desc.Width) * 4, uint8_t(0));
            } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
                canvas = std::move(before);
            }
            // A control block applies to one image; without the reset its delay, disposal and
            // transparency would carry over to the next.
            control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (animation.frames.empty()) return std::nullopt;
    return animation;
}

GifView::~GifView() { Clock::shared().cancelAll(this); }

bool GifView::loadData(const std::string& bytes) {
    // Stops the old chain before _animation is replaced; a leftover callback would step through
    // the new frames as well, or take a remainder by zero if there are none.
    Clock::shared().cancelAll(this);
    auto animation = decodeGif(bytes);
    _animation = animation ? std::move(*animation) : GifAnimation{};
    _current = 0;
    setImage(_animation.frames.empty() ? nullptr : _animation.frames[0].get());
    if (!animation) {
        ge::log("GifView: the picture is not a GIF that can be shown");
        return false;
    }
    // A single frame needs no timer. Success from decodeGif means at least one frame, so the first
    // delay exists.
    if (_animation.frames.size() > 1) Clock::shared().after(_animation.delays[0], this, [this] { showNext(); });
    return true;
}

bool GifView::loadNamed(const std::string& name) {
    auto* files = ge::FileUtils::getInstance();
    std::string path = files->fullPathForFilename(name);
    ge::Data data = path.empty() ? ge::Data() : files->getDataFromFile(path);
    std::string bytes = data.isNull() ? std::string()
                                      : std::string(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()));
    if (bytes.empty()) {
        ge::log("GifView: no picture named %s", name.c_str());
        // Passing no bytes stops the animation already playing and blanks the view, so a missing
        // name does not leave the old picture up.
        loadData({});
        return false;
    }
    return loadData(bytes);
}

// Reached only through a timer set when there are two or more frames, so the remainder is well
// defined: three frames go 1, 2, 0, 1. The next wait is the delay of the frame just shown.
void GifView::showNext() {
    _current = (_current + 1) % _animation.frames.size();
    setImage(_animation.frames[_current].get());
    Clock::shared().after(_animation.delays[_current], this, [this] { showNext(); });
}

}  // namespace platform::ui
