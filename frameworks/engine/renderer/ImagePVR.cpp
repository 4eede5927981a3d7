// PVR textures, versions 2 and 3: mipmap levels kept as stored where the GPU
// takes the format, PVRTC and ETC1 levels decoded in software where not.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "core/Configuration.h"
#include "core/LoadBudget.h"
#include "core/Log.h"
#include "renderer/Image.h"
#include "renderer/ImageCompressed.h"
#include "renderer/ImagePixels.h"
#include "renderer/decoders/ETC1.h"
#include "renderer/decoders/PVRTCDecoder.h"

namespace ge {
namespace {

// Turns the bytes of a PVR file into the mipmap table of an Image. initWithPVRData picks a parser
// by the version 2 tag; that parser checks format, sides and lengths, sets _renderFormat, _width
// and _height, and passes a copy of the pixel data to takePvrLevels. That method reads the two
// sides back from the fields, so they must be set before the call. It cuts the copy into levels,
// which either point into it or are decoded into arrays of their own. Level sizes are worked out
// in 64 bits and saturate, so an absurd header fails a comparison and does not wrap to a small
// number.
constexpr size_t kPvrHeaderSize = 52;
constexpr uint32_t kPvr3Version = 0x03525650;  // bytes "PVR" 3
constexpr uint32_t kPvr2Flipped = 0x10000;
constexpr uint32_t kPvr3Premultiplied = 0x02;

// Version 3 uncompressed formats: channel letters in the low four bytes,
// their bit counts in the high four.
constexpr uint64_t channelFormat(const char (&letters)[5], uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    // Each letter passes through uint8_t first, because a negative char would otherwise spread its
    // sign over the higher bytes. "rgba" with 8, 8, 8, 8 gives 0x0808080861626772.
    return static_cast<uint64_t>(static_cast<uint8_t>(letters[0])) |
           (static_cast<uint64_t>(static_cast<uint8_t>(letters[1])) << 8) |
           (static_cast<uint64_t>(static_cast<uint8_t>(letters[2])) << 16) |
           (static_cast<uint64_t>(static_cast<uint8_t>(letters[3])) << 24) | (static_cast<uint64_t>(b0) << 32) |
           (static_cast<uint64_t>(b1) << 40) | (static_cast<uint64_t>(b2) << 48) | (static_cast<uint64_t>(b3) << 56);
}

// The compressed formats are small numbers whose high four bytes are zero. They cannot collide
// with the channelFormat values below, which have a bit count there.
constexpr uint64_t kPvr3PVRTC2RGB = 0;
constexpr uint64_t kPvr3PVRTC2RGBA = 1;
constexpr uint64_t kPvr3PVRTC4RGB = 2;
constexpr uint64_t kPvr3PVRTC4RGBA = 3;
constexpr uint64_t kPvr3ETC1 = 6;
constexpr uint64_t kPvr3DXT1 = 7;
constexpr uint64_t kPvr3DXT3 = 9;
constexpr uint64_t kPvr3DXT5 = 11;
constexpr uint64_t kPvr3BGRA8888 = channelFormat("bgra", 8, 8, 8, 8);
constexpr uint64_t kPvr3RGBA8888 = channelFormat("rgba", 8, 8, 8, 8);
constexpr uint64_t kPvr3RGBA4444 = channelFormat("rgba", 4, 4, 4, 4);
constexpr uint64_t kPvr3RGBA5551 = channelFormat("rgba", 5, 5, 5, 1);
// Shorter names are padded with zeros so that the literal, with its terminator, has the five chars
// the parameter demands.
constexpr uint64_t kPvr3RGB565 = channelFormat("rgb\0", 5, 6, 5, 0);
constexpr uint64_t kPvr3RGB888 = channelFormat("rgb\0", 8, 8, 8, 0);
constexpr uint64_t kPvr3A8 = channelFormat("a\0\0\0", 8, 0, 0, 0);
constexpr uint64_t kPvr3L8 = channelFormat("l\0\0\0", 8, 0, 0, 0);
constexpr uint64_t kPvr3LA88 = channelFormat("la\0\0", 8, 8, 0, 0);

// These three codes have names because initWithPVRv2Data tests them again after the map lookup.
constexpr uint32_t kPvr2PVRTC2 = 0x18;
constexpr uint32_t kPvr2PVRTC4 = 0x19;
constexpr uint32_t kPvr2BGRA8888 = 0x1A;

const std::map<uint32_t, PixelFormat>& pvr2FormatMap() {
    static const std::map<uint32_t, PixelFormat> map = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},   {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},   {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {kPvr2PVRTC2, PixelFormat::PVRTC2A}, {kPvr2PVRTC4, PixelFormat::PVRTC4A},
        {kPvr2BGRA8888, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    // Version 2 has one code for each PVRTC density, and both are taken as the variant that
    // version 3 uses for RGBA.
    return map;
}

// The DXT formats are accepted by the support check but have no entry, so a
// version 3 DXT file is refused.
const std::map<uint64_t, PixelFormat>& pvr3FormatMap() {
    static const std::map<uint64_t, PixelFormat> map = {
        {kPvr3PVRTC2RGB, PixelFormat::PVRTC2}, {kPvr3PVRTC2RGBA, PixelFormat::PVRTC2A},
        {kPvr3PVRTC4RGB, PixelFormat::PVRTC4}, {kPvr3PVRTC4RGBA, PixelFormat::PVRTC4A},
        {kPvr3ETC1, PixelFormat::ETC},          {kPvr3BGRA8888, PixelFormat::BGRA8888},
        {kPvr3RGBA8888, PixelFormat::RGBA8888}, {kPvr3RGBA4444, PixelFormat::RGBA4444},
        {kPvr3RGBA5551, PixelFormat::RGB5A1},   {kPvr3RGB565, PixelFormat::RGB565},
        {kPvr3RGB888, PixelFormat::RGB888},     {kPvr3A8, PixelFormat::A8},
        {kPvr3L8, PixelFormat::I8},             {kPvr3LA88, PixelFormat::AI88},
    };
    // Keys are compared as whole 64-bit values, so another channel order or bit count finds no
    // entry, even if the pixel size is the same.
    return map;
}

// Answers only whether the device takes the format. initWithPVRv3Data also needs an entry in
// pvr3FormatMap. PVRTC and ETC1 pass without asking the device, since they can be decoded in
// software.
bool isPvr3FormatSupported(uint64_t format) {
    Configuration* configuration = Configuration::getInstance();
    switch (format) {
        case kPvr3PVRTC2RGB:
        case kPvr3PVRTC2RGBA:
        case kPvr3PVRTC4RGB:
        case kPvr3PVRTC4RGBA:
        case kPvr3ETC1:
        case kPvr3RGBA8888:
        case kPvr3RGBA4444:
        case kPvr3RGBA5551:
        case kPvr3RGB565:
        case kPvr3RGB888:
        case kPvr3A8:
        case kPvr3L8:
        case kPvr3LA88:
            return true;
        case kPvr3DXT1:
        case kPvr3DXT3:
        case kPvr3DXT5:
            return configuration->supportsS3TC();
        case kPvr3BGRA8888:
            return configuration->supportsBGRA8888();
        default:
            return false;
    }
}

// Zero needs its own test, as 0 & (0 - 1) is 0 too. For 8, 8 & 7 is 0; for 6, 6 & 5 is 4.
bool isPowerOfTwo(uint32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// An overflow yields UINT64_MAX, which the size check in takePvrLevels refuses; a wrapped product
// could pass it.
uint64_t multiplySaturated(uint64_t a, uint64_t b) {
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

uint64_t atLeastTwo(uint64_t blocks) { return blocks < 2 ? 2 : blocks; }

// PVRTC levels never have fewer than 2 x 2 blocks of 8 bytes.
uint64_t pvrtcLevelSize(uint64_t blocksWide, uint64_t blocksHigh) {
    // A 4 x 4 level at 4 bits per pixel is one block by division but takes 2 * 2 * 8 = 32 bytes.
    return multiplySaturated(multiplySaturated(atLeastTwo(blocksWide), atLeastTwo(blocksHigh)), 8);
}

// ETC1 levels take whole 4 x 4 blocks of 8 bytes.
uint64_t etc1LevelSize(uint64_t width, uint64_t height) {
    // Partial blocks count as whole ones: 5 x 5 pixels take 2 x 2 blocks, 32 bytes, and 1 x 1
    // takes 8.
    return multiplySaturated(multiplySaturated((width + 3) / 4, (height + 3) / 4), 8);
}

uint64_t packedLevelSize(uint64_t width, uint64_t height, int bitsPerPixel) {
    const uint64_t bits = multiplySaturated(multiplySaturated(width, height), static_cast<uint64_t>(bitsPerPixel));
    // The saturated value is passed on before rounding, because adding 7 to it would wrap and give
    // a size of 0.
    return bits == UINT64_MAX ? UINT64_MAX : (bits + 7) / 8;
}

}  // namespace

// Takes ownership of payload, which must come from malloc: it is freed on failure or after
// decoding, and otherwise becomes _data. The caller guarantees that levelBytes is at most
// payloadLen. A levelCount of 0 means that levels are read until levelBytes is used up.
bool Image::takePvrLevels(unsigned char* payload, size_t payloadLen, size_t levelBytes, int levelCount,
                          PvrLevelKind kind, int bitsPerPixel, bool decode) {
    // Until success the payload is ours alone; decoded arrays are counted in
    // the mipmap table, which discardPixels releases.
    auto fail = [&]() {
        free(payload);
        discardPixels();
        return false;
    };
    _unpack = false;
    _numberOfMipmaps = 0;
    uint64_t width = static_cast<uint64_t>(_width);
    uint64_t height = static_cast<uint64_t>(_height);
    size_t offset = 0;
    uint64_t decodedTotal = 0;  // bytes of the levels decoded so far
    // With no count, an 8 x 8 RGBA8888 file of 340 bytes gives levels of 256, 64, 16 and 4 bytes,
    // and the walk stops after the fourth.
    for (int level = 0; levelCount > 0 ? level < levelCount : offset < levelBytes; ++level) {
        // Keeps the index within the table. Version 3 has checked its count already, but a version
        // 2 walk is bounded only by its bytes and would go on reading 1 x 1 levels.
        if (level >= MIPMAP_MAX) {
            LoadBudget::refuse("ge: WARNING: PVR file with more than %d mipmap levels", MIPMAP_MAX);
            return fail();
        }
        uint64_t size;
        switch (kind) {
            // A block covers 8 x 4 pixels here and 4 x 4 in the next case. A 16 x 16 level takes 2
            // * 4 * 8 = 64 bytes.
            case PvrLevelKind::PVRTC2: size = pvrtcLevelSize(width / 8, height / 4); break;
            case PvrLevelKind::PVRTC4: size = pvrtcLevelSize(width / 4, height / 4); break;
            case PvrLevelKind::ETC1: size = etc1LevelSize(width, height); break;
            default: size = packedLevelSize(width, height, bitsPerPixel); break;
        }
        // Comparing with the remainder avoids an addition that could overflow. Since every
        // accepted size fits the remainder, offset never passes levelBytes and the subtraction
        // cannot wrap. The INT_MAX bound is there because len is an int.
        if (size == 0 || size > levelBytes - offset || size > INT_MAX) {
            LoadBudget::refuse("ge: WARNING: PVR mipmap level %d runs past the end of the data", level);
            return fail();
        }
        if (decode) {
            const uint64_t bytesPerPixel = kind == PvrLevelKind::ETC1 ? 3 : 4;
            // Must come before the product below: it bounds the sides and the byte count, so
            // decodedLen fits both size_t and the int in the table.
            if (!imageSizeFits(width, height, bytesPerPixel)) return fail();
            const size_t decodedLen = static_cast<size_t>(width * height * bytesPerPixel);
            decodedTotal += decodedLen;
            // Each level may fit alone while their sum does not, so the running total is checked
            // too. Within an ImageDecode only the increase is charged: after an 8 x 8 PVRTC level
            // of 256 bytes, the next one asks for 320 and pays at most 64 more.
            if (!imageBytesFit(static_cast<uint64_t>(_width), static_cast<uint64_t>(_height), decodedTotal)) {
                return fail();
            }
            // A throwing new would leave this method without freeing payload, which is a raw
            // pointer here; a null result goes through fail.
            auto* pixels = new (std::nothrow) unsigned char[decodedLen];
            if (!pixels) {
                log("Image: out of memory for %zu bytes of pixels", decodedLen);
                return fail();
            }
            // The array enters the table before it is filled, so that a failing decoder leaves it
            // counted for discardPixels and it does not leak.
            _unpack = true;
            _mipmaps[level].address = pixels;
            _mipmaps[level].len = static_cast<int>(decodedLen);
            _numberOfMipmaps = level + 1;
            bool decoded;
            if (kind == PvrLevelKind::ETC1) {
                // The decoders report differently: this one returns 0 on success, the PVRTC one a
                // positive number. This one also gets no source length, so the size check above is
                // what keeps it inside the payload.
                decoded = decodeETC1Image(payload + offset, pixels, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height), 3, static_cast<unsigned>(width * 3)) == 0;
            } else {
                decoded = decompressPVRTC(payload + offset, static_cast<size_t>(size), static_cast<int>(width),
                                          static_cast<int>(height), pixels, kind == PvrLevelKind::PVRTC2) > 0;
            }
            if (!decoded) return fail();
        } else {
            // The level borrows its bytes from payload, so it must not be freed by itself and is
            // valid only while _data lives.
            _mipmaps[level].address = payload + offset;
            _mipmaps[level].len = static_cast<int>(size);
            _numberOfMipmaps = level + 1;
        }
        offset += static_cast<size_t>(size);
        // Sides halve rounding down and stop at 1, so 5 goes to 2, then 1, then stays.
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    // Reached when a version 2 header declares no bytes, as the loop then never runs.
    if (_numberOfMipmaps == 0) {
        LoadBudget::refuse("ge: WARNING: PVR file without pixel data");
        return fail();
    }

    if (_unpack) {
        // The stored bytes are no longer needed. _data becomes a second name for the level 0
        // array, so a release must free that array only once.
        free(payload);
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = payload;
        // The length is that of the whole copy, with all levels and whatever follows the last one,
        // not just level 0.
        _dataLen = static_cast<ssize_t>(payloadLen);
    }
    return true;
}

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    // Version 2 files carry their tag at byte 44; anything else is read as
    // version 3.
    if (dataLen >= static_cast<ssize_t>(kPvrHeaderSize) && memcmp(data + 44, "PVR!", 4) == 0) {
        // The length test comes first so that the tag is not read beyond a short buffer. Short
        // input goes to the version 3 parser, which logs the refusal.
        return initWithPVRv2Data(data, dataLen);
    }
    return initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < static_cast<ssize_t>(kPvrHeaderSize) || memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // The alpha mode comes from a setting here, whereas version 3 reads it from a flag in the
    // file.
    _hasPremultipliedAlpha = isPVRImagesHavePremultipliedAlpha();

    const uint32_t height = readLittleEndian32(data + 4);
    const uint32_t width = readLittleEndian32(data + 8);
    const uint32_t flags = readLittleEndian32(data + 16);
    const uint32_t headerDataLength = readLittleEndian32(data + 20);
    // Only a warning: loading goes on and the rows stay in their stored order.
    if (flags & kPvr2Flipped) {
        logWarning("ge: WARNING: Image is flipped. Regenerate it using PVRTexTool");
    }
    Configuration* configuration = Configuration::getInstance();
    if (!configuration->supportsNPOT() && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        LoadBudget::refuse("ge: ERROR: Loading an NPOT texture (%dx%d) but is not supported on this device", static_cast<int>(width),
            static_cast<int>(height));
        return false;
    }

    // The low byte is the format and the higher bits are flags: 0x10012 is format 0x12, RGBA8888,
    // with the flipped bit set.
    const uint32_t code = flags & 0xFF;
    const auto mapped = pvr2FormatMap().find(code);
    const PixelFormat deviceFormat = mapped == pvr2FormatMap().end() ? PixelFormat::NONE : toDevicePixelFormat(mapped->second);
    const PixelFormatInfo* info = findPixelFormatInfo(deviceFormat);
    if (!info) {
        LoadBudget::refuse("ge: WARNING: Unsupported PVR Pixel Format: 0x%02X. Re-encode it with a OpenGL pixel format variant", code);
        return false;
    }
    // Version 2 needs this separate device check; for version 3 isPvr3FormatSupported makes it.
    if (code == kPvr2BGRA8888 && !configuration->supportsBGRA8888()) {
        LoadBudget::refuse("ge: Image. BGRA8888 not supported on this device");
        return false;
    }
    if (!isUsableSide(width) || !isUsableSide(height)) {
        LoadBudget::refuse("ge: WARNING: PVR image of invalid size %u x %u", width, height);
        return false;
    }
    if (!imageSidesFit(width, height)) return false;

    PvrLevelKind kind = PvrLevelKind::Plain;
    if (code == kPvr2PVRTC2) kind = PvrLevelKind::PVRTC2;
    if (code == kPvr2PVRTC4) kind = PvrLevelKind::PVRTC4;
    const bool decode = kind != PvrLevelKind::Plain && !configuration->supportsPVRTC();
    if (decode) logWarning("ge: Hardware PVR decoder not present. Using software decoder");

    // Set before takePvrLevels, which starts from these sides. A refusal further down leaves them
    // set, so only the return value tells whether the image loaded.
    _renderFormat = deviceFormat;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const size_t payloadLen = static_cast<size_t>(dataLen) - kPvrHeaderSize;
    // This gives takePvrLevels its guarantee that the level bytes lie within the copy. Bytes
    // beyond the declared length are copied but not read as levels.
    if (headerDataLength > payloadLen) {
        LoadBudget::refuse("ge: WARNING: PVR data of %zu bytes is shorter than its header's %u", payloadLen, headerDataLength);
        return false;
    }
    // Asked before the copy is made, so an oversized payload is refused without allocating for it.
    if (!imageBytesFit(width, height, payloadLen)) return false;
    unsigned char* payload = copyPayload(data + kPvrHeaderSize, payloadLen);
    if (!payload) return false;
    // The count of 0 makes the declared data length end the walk. The bits per pixel matter only
    // for the Plain kind.
    return takePvrLevels(payload, payloadLen, headerDataLength, 0, kind, info->bpp, decode);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen < static_cast<ssize_t>(kPvrHeaderSize)) {
        LoadBudget::refuse("ge: WARNING: pvr data of %zd bytes is shorter than its header", dataLen);
        return false;
    }
    if (readLittleEndian32(data) != kPvr3Version) {
        LoadBudget::refuse("ge: WARNING: pvr file version mismatch");
        return false;
    }
    const uint32_t flags = readLittleEndian32(data + 4);
    const uint64_t pixelFormat = readLittleEndian64(data + 8);
    const uint32_t height = readLittleEndian32(data + 24);
    const uint32_t width = readLittleEndian32(data + 28);
    uint32_t mipmapCount = readLittleEndian32(data + 44);
    // Widened to 64 bits so that adding the header size cannot wrap: in 32 bits, 0xFFFFFFFF + 52
    // would be 51 and pass the bounds check.
    const uint64_t metadataLength = readLittleEndian32(data + 48);

    const auto mapped = pvr3FormatMap().find(pixelFormat);
    const PixelFormat deviceFormat = (!isPvr3FormatSupported(pixelFormat) || mapped == pvr3FormatMap().end())
                                         ? PixelFormat::NONE
                                         : toDevicePixelFormat(mapped->second);
    const PixelFormatInfo* info = findPixelFormatInfo(deviceFormat);
    if (!info) {
        LoadBudget::refuse("ge: WARNING: Unsupported PVR Pixel Format: 0x%016llX. Re-encode it with a OpenGL pixel format variant",
            static_cast<unsigned long long>(pixelFormat));
        return false;
    }
    if (kPvrHeaderSize + metadataLength > static_cast<uint64_t>(dataLen)) {
        LoadBudget::refuse("ge: WARNING: PVR metadata runs past the end of the data");
        return false;
    }
    if (!isUsableSide(width) || !isUsableSide(height)) {
        LoadBudget::refuse("ge: WARNING: PVR image of invalid size %u x %u", width, height);
        return false;
    }
    if (!imageSidesFit(width, height)) return false;
    // A file without mipmaps stores one level.
    if (mipmapCount == 0) mipmapCount = 1;
    // Compared while still unsigned. A huge count cast to int could turn negative, which
    // takePvrLevels would treat as no count at all.
    if (mipmapCount > MIPMAP_MAX) {
        LoadBudget::refuse("ge: WARNING: PVR file with %u mipmap levels (at most %d)", mipmapCount, MIPMAP_MAX);
        return false;
    }

    Configuration* configuration = Configuration::getInstance();
    PvrLevelKind kind = PvrLevelKind::Plain;
    bool decode = false;
    if (pixelFormat == kPvr3PVRTC2RGB || pixelFormat == kPvr3PVRTC2RGBA) {
        kind = PvrLevelKind::PVRTC2;
    } else if (pixelFormat == kPvr3PVRTC4RGB || pixelFormat == kPvr3PVRTC4RGBA) {
        kind = PvrLevelKind::PVRTC4;
    } else if (pixelFormat == kPvr3ETC1) {
        kind = PvrLevelKind::ETC1;
    }
    // Each compressed family is checked against its own device capability; Plain formats are never
    // decoded.
    if ((kind == PvrLevelKind::PVRTC2 || kind == PvrLevelKind::PVRTC4) && !configuration->supportsPVRTC()) {
        logWarning("ge: Hardware PVR decoder not present. Using software decoder");
        decode = true;
    } else if (kind == PvrLevelKind::ETC1 && !configuration->supportsETC()) {
        logWarning("ge: Hardware ETC1 decoder not present. Using software decoder");
        decode = true;
    }

    // Straight alpha unless the file says otherwise.
    _hasPremultipliedAlpha = (flags & kPvr3Premultiplied) != 0;
    _renderFormat = deviceFormat;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const size_t start = kPvrHeaderSize + static_cast<size_t>(metadataLength);
    // Cannot wrap, because the metadata check above ensures that start is at most dataLen.
    const size_t payloadLen = static_cast<size_t>(dataLen) - start;
    if (!imageBytesFit(width, height, payloadLen)) return false;
    unsigned char* payload = copyPayload(data + start, payloadLen);
    if (!payload) return false;
    // The header length has no counterpart here, so the whole payload bounds the levels and the
    // mipmap count ends the walk. A file too short for its count is refused at the level that does
    // not fit.
    return takePvrLevels(payload, payloadLen, payloadLen, static_cast<int>(mipmapCount), kind, info->bpp, decode);
}

}  // namespace ge
