#include "renderer/decoders/TGAlib.h"

#include <cstdlib>
#include <cstring>

#include "core/Data.h"
#include "core/FileUtils.h"

namespace ge {
namespace {

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeColourMapped = 1;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeGrey = 3;
constexpr uint8_t kTypeColourMappedRle = 9;
constexpr uint8_t kTypeTrueColourRle = 10;
constexpr uint8_t kTypeGreyRle = 11;
constexpr size_t kMaxBytesPerPixel = 4;
constexpr size_t kMaxRlePacketPixels = 128;

size_t bytesPerPixel(const TgaImage* image) { return image->pixelDepth / 8; }

bool isColourMapped(uint8_t type) { return type == kTypeColourMapped || type == kTypeColourMappedRle; }
bool isRunLength(uint8_t type) { return type == kTypeColourMappedRle || type == kTypeTrueColourRle || type == kTypeGreyRle; }

// A colour map: its first index, its entries and their size, from the
// header (bytes 3 to 7); it starts after the identification field.
struct ColourMap {
    size_t first = 0;
    size_t entries = 0;
    size_t entryBits = 0;
    const unsigned char* data = nullptr;
};

// A map entry as RGB or RGBA bytes (15- and 16-bit entries as RGB: their
// top bit is an attribute most writers leave unset).
void mapEntry(const ColourMap& map, size_t index, unsigned char* out) {
    const unsigned char* e = map.data + index * ((map.entryBits + 7) / 8);
    if (map.entryBits <= 16) {
        const unsigned v = e[0] | (e[1] << 8);
        const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        out[0] = static_cast<unsigned char>((r << 3) | (r >> 2));
        out[1] = static_cast<unsigned char>((g << 3) | (g >> 2));
        out[2] = static_cast<unsigned char>((b << 3) | (b >> 2));
        return;
    }
    out[0] = e[2];
    out[1] = e[1];
    out[2] = e[0];
    if (map.entryBits == 32) out[3] = e[3];
}

// Pixels follow the 18-byte header, the image-identification field (its length
// is byte 0) and the colour map, when the file has one (byte 1 is 1; entry
// count in bytes 5 and 6, bits per entry in byte 7). Writers commonly put a
// name in the identification field, so reading pixels at 18 would shift them.
// Only called once the header has been read, so the first 18 bytes exist.
size_t pixelDataOffset(const unsigned char* bytes) {
    size_t offset = kHeaderSize + bytes[0];
    if (bytes[1] == 1) {
        const size_t entries = static_cast<size_t>(bytes[5] | (bytes[6] << 8));
        offset += entries * ((static_cast<size_t>(bytes[7]) + 7) / 8);
    }
    return offset;
}

size_t pixelCount(const TgaImage* image) {
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

void swapRedBlue(unsigned char* pixel) {
    unsigned char blue = pixel[0];
    pixel[0] = pixel[2];
    pixel[2] = blue;
}

// Expands run-length packets of `bpp`-byte samples into `out` (red and blue
// swapped when `swap`). False when the data ends before every pixel was
// decoded.
bool decodeRunLength(const unsigned char* bytes, size_t length, size_t pos, size_t bpp, bool swap, size_t total,
                     unsigned char* out) {
    unsigned char pixel[kMaxBytesPerPixel] = {};
    unsigned int remaining = 0;
    bool run = false;

    auto readPixel = [&]() {
        if (length - pos < bpp) {
            return false;
        }
        memcpy(pixel, bytes + pos, bpp);
        pos += bpp;
        if (swap) {
            swapRedBlue(pixel);
        }
        return true;
    };

    for (size_t i = 0; i < total; ++i) {
        if (remaining > 0) {
            --remaining;
            if (!run && !readPixel()) {
                return false;
            }
        } else {
            if (pos >= length) {
                return false;
            }
            unsigned char packet = bytes[pos++];
            remaining = packet & 0x7F;
            run = (packet & 0x80) != 0;
            if (!readPixel()) {
                return false;
            }
        }
        memcpy(out, pixel, bpp);
        out += bpp;
    }
    return true;
}

// The pixels of a colour-mapped image: its indices (raw or run-length) looked
// up in its map. False for short data or an index outside the map.
bool decodeColourMapped(const unsigned char* bytes, size_t length, const ColourMap& map, size_t indexBytes,
                        TgaImage* image) {
    const size_t total = pixelCount(image);
    const size_t offset = pixelDataOffset(bytes);
    unsigned char* indices = static_cast<unsigned char*>(malloc(total * indexBytes));
    if (!indices) return false;
    bool read = false;
    if (image->type == kTypeColourMappedRle) {
        read = decodeRunLength(bytes, length, offset, indexBytes, false, total, indices);
    } else if (length >= offset && length - offset >= total * indexBytes) {
        memcpy(indices, bytes + offset, total * indexBytes);
        read = true;
    }
    const size_t outBytes = bytesPerPixel(image);
    for (size_t i = 0; read && i < total; ++i) {
        const size_t stored = indexBytes == 1 ? indices[i] : static_cast<size_t>(indices[2 * i] | (indices[2 * i + 1] << 8));
        if (stored < map.first || stored - map.first >= map.entries) {
            read = false;
            break;
        }
        mapEntry(map, stored - map.first, image->imageData + i * outBytes);
    }
    free(indices);
    return read;
}

}  // namespace

bool tgaReadHeader(const unsigned char* bytes, size_t length, TgaImage* image) {
    if (length < 3) {
        return false;
    }
    image->type = bytes[2];
    if (length < 17) {
        return false;
    }
    image->width = static_cast<int16_t>(bytes[12] | (bytes[13] << 8));
    image->height = static_cast<int16_t>(bytes[14] | (bytes[15] << 8));
    image->pixelDepth = bytes[16];
    if (length == 17) {
        return false;
    }
    image->flipped = (bytes[17] & 0x20) ? 1 : 0;
    return true;
}

bool tgaReadPixels(const unsigned char* bytes, size_t length, TgaImage* image) {
    const size_t bpp = bytesPerPixel(image);
    const size_t n = bpp * pixelCount(image);
    const size_t offset = length < kHeaderSize ? kHeaderSize : pixelDataOffset(bytes);
    if (length < offset || length - offset < n) {
        return false;
    }
    memcpy(image->imageData, bytes + offset, n);
    if (image->pixelDepth >= 24) {
        for (size_t i = 0; i < n; i += bpp) {
            swapRedBlue(image->imageData + i);
        }
    }
    return true;
}

void tgaFlipRows(TgaImage* image) {
    const size_t rowSize = static_cast<size_t>(image->width) * bytesPerPixel(image);
    unsigned char* row = static_cast<unsigned char*>(malloc(rowSize ? rowSize : 1));
    if (!row) {
        return;
    }
    const int height = image->height;
    for (int i = 0; i < height / 2; ++i) {
        unsigned char* top = image->imageData + static_cast<size_t>(i) * rowSize;
        unsigned char* bottom = image->imageData + static_cast<size_t>(height - 1 - i) * rowSize;
        memcpy(row, top, rowSize);
        memcpy(top, bottom, rowSize);
        memcpy(bottom, row, rowSize);
    }
    free(row);
    image->flipped = 0;
}

TgaImage* tgaDecodeBuffer(const unsigned char* bytes, size_t length) {
    if (!bytes) {
        return nullptr;
    }
    TgaImage* image = static_cast<TgaImage*>(calloc(1, sizeof(TgaImage)));
    if (!image) {
        return nullptr;
    }
    if (!tgaReadHeader(bytes, length, image)) {
        image->status = TgaStatus::MemoryError;
        return image;
    }
    const bool mapped = isColourMapped(image->type);
    if (!mapped && image->type != kTypeTrueColour && image->type != kTypeGrey && image->type != kTypeTrueColourRle &&
        image->type != kTypeGreyRle) {
        image->status = TgaStatus::UnsupportedType;
        return image;
    }
    // A colour-mapped image's pixels are 8- or 16-bit indices into a map of
    // 15-, 16-, 24- or 32-bit entries; it comes out as the map's colours
    // (RGB, or RGBA for 32-bit entries), so its pixel depth becomes theirs.
    ColourMap map;
    size_t storedBytes = bytesPerPixel(image);
    if (mapped) {
        map.first = static_cast<size_t>(bytes[3] | (bytes[4] << 8));
        map.entries = static_cast<size_t>(bytes[5] | (bytes[6] << 8));
        map.entryBits = bytes[7];
        const bool indicesRead = image->pixelDepth == 8 || image->pixelDepth == 16;
        const bool entriesRead = map.entryBits == 15 || map.entryBits == 16 || map.entryBits == 24 || map.entryBits == 32;
        if (bytes[1] != 1 || !indicesRead || !entriesRead) {
            image->status = TgaStatus::UnsupportedType;
            return image;
        }
        const size_t mapStart = kHeaderSize + bytes[0];
        if (length < mapStart || length - mapStart < map.entries * ((map.entryBits + 7) / 8)) {
            image->status = TgaStatus::ReadError;
            return image;
        }
        map.data = bytes + mapStart;
        storedBytes = image->pixelDepth / 8;
        image->pixelDepth = map.entryBits == 32 ? 32 : 24;
    }
    const size_t bpp = bytesPerPixel(image);
    if (bpp == 0 || bpp > kMaxBytesPerPixel) {
        image->status = TgaStatus::UnsupportedType;
        return image;
    }
    // Sizes come from a signed 16-bit field: an empty or negative size has no pixels.
    if (image->width <= 0 || image->height <= 0) {
        image->status = TgaStatus::MemoryError;
        return image;
    }
    // Refuse data too short for the promised size before allocating for it,
    // so a tiny file cannot claim gigabytes.
    const size_t n = bpp * pixelCount(image);
    const size_t offset = pixelDataOffset(bytes);
    const size_t available = length < offset ? 0 : length - offset;
    const size_t leastRle = (pixelCount(image) + kMaxRlePacketPixels - 1) / kMaxRlePacketPixels * (1 + storedBytes);
    if (available < (isRunLength(image->type) ? leastRle : storedBytes * pixelCount(image))) {
        image->status = TgaStatus::ReadError;
        return image;
    }
    image->imageData = static_cast<unsigned char*>(malloc(n));
    if (!image->imageData) {
        image->status = TgaStatus::MemoryError;
        return image;
    }
    bool read = false;
    if (mapped) {
        read = decodeColourMapped(bytes, length, map, storedBytes, image);
    } else if (isRunLength(image->type)) {
        read = decodeRunLength(bytes, length, offset, bpp, image->pixelDepth >= 24, pixelCount(image), image->imageData);
    } else {
        read = tgaReadPixels(bytes, length, image);
    }
    if (!read) {
        image->status = TgaStatus::ReadError;
        return image;
    }
    image->status = TgaStatus::Ok;
    if (image->flipped == 1) {
        tgaFlipRows(image);
        if (image->flipped == 1) {
            image->status = TgaStatus::MemoryError;
        }
    }
    return image;
}

bool tgaLooksLikeTga(const unsigned char* bytes, size_t length) {
    if (!bytes || length < kHeaderSize) return false;
    const uint8_t type = bytes[2];
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11 || type == 32 ||
                           type == 33;
    // Colour-mapped kinds have a map; the others may carry one they do not use.
    const bool mappedType = type == 1 || type == 9 || type == 32 || type == 33;
    const bool mapKind = mappedType ? bytes[1] == 1 : bytes[1] == 0 || bytes[1] == 1;
    const uint8_t depth = bytes[16];
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const auto width = static_cast<int16_t>(bytes[12] | (bytes[13] << 8));
    const auto height = static_cast<int16_t>(bytes[14] | (bytes[15] << 8));
    return knownType && mapKind && knownDepth && width > 0 && height > 0;
}

TgaImage* tgaDecodeFile(const std::string& fileName) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        return nullptr;
    }
    const Data data = fileUtils->getDataFromFile(fileName);
    if (data.isNull()) {
        return nullptr;
    }
    return tgaDecodeBuffer(data.getBytes(), static_cast<size_t>(data.getSize()));
}

void tgaFree(TgaImage* image) {
    if (!image) {
        return;
    }
    free(image->imageData);
    free(image);
}

}  // namespace ge
