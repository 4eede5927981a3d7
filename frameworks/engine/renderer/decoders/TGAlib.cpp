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
constexpr uint8_t kTypeTrueColourRle = 10;
constexpr size_t kMaxBytesPerPixel = 4;
constexpr size_t kMaxRlePacketPixels = 128;

size_t bytesPerPixel(const TgaImage* image) { return image->pixelDepth / 8; }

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

// Expands run-length packets into imageData. False when the data ends before
// every pixel was decoded.
bool decodeRunLength(const unsigned char* bytes, size_t length, TgaImage* image) {
    const size_t bpp = bytesPerPixel(image);
    const bool swap = image->pixelDepth >= 24;
    const size_t total = pixelCount(image);
    size_t pos = pixelDataOffset(bytes);
    unsigned char pixel[kMaxBytesPerPixel] = {};
    unsigned int remaining = 0;
    bool run = false;
    unsigned char* out = image->imageData;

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
    if (image->type == kTypeColourMapped) {
        image->status = TgaStatus::IndexedColour;
        return image;
    }
    if (image->type != kTypeTrueColour && image->type != kTypeGrey &&
        image->type != kTypeTrueColourRle) {
        image->status = TgaStatus::UnsupportedType;
        return image;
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
    const size_t leastRle = (pixelCount(image) + kMaxRlePacketPixels - 1) / kMaxRlePacketPixels * (1 + bpp);
    if (available < (image->type == kTypeTrueColourRle ? leastRle : n)) {
        image->status = TgaStatus::ReadError;
        return image;
    }
    image->imageData = static_cast<unsigned char*>(malloc(n));
    if (!image->imageData) {
        image->status = TgaStatus::MemoryError;
        return image;
    }
    const bool read = image->type == kTypeTrueColourRle ? decodeRunLength(bytes, length, image)
                                                         : tgaReadPixels(bytes, length, image);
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
