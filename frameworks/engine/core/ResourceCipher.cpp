/*
 * Recognises resource files by their header and turns them back into plain content inside the
 * caller's buffer. decodeResourceBuffer drives the work: it parses the header, fetches the key for
 * the header's type from EngineSettings, deciphers the prefix into a scratch block, then closes up
 * the space between prefix and tail. Data without a valid header passes through as it is. The
 * local string, buffer and context that carry the key are zeroed after their last use.
 */
#include "core/ResourceCipher.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/EngineSettings.h"

namespace ge {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;
// The product is taken modulo 2^32: 32 * 0x9E3779B9 is 0x13C6EF3720, and its low 32 bits are this
// value. It has to change together with kDelta and kRounds.
constexpr uint32_t kDecryptStartSum = 0xC6EF3720u;  // 32 * kDelta
constexpr int kRounds = 32;

uint32_t loadLE32(const unsigned char* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by
    // 24 would not fit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeLE32(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint64_t loadLE64(const unsigned char* p) { return uint64_t(loadLE32(p)) | uint64_t(loadLE32(p + 4)) << 32; }

uint16_t loadLE16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

uint64_t checkValueFor(int type) {
    const char* key = type == 1 ? EngineSettings::kResourceCheck1 : EngineSettings::kResourceCheck2;
    return EngineSettings::getInstance().getUnsigned(key);
}

// Overwrites key material in a way the optimiser keeps.
void wipe(void* p, size_t n) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
    while (n--) *bytes++ = 0;
}

}  // namespace

int parseResourceHeader(const unsigned char* bytes, uint16_t* plainLength, uint16_t* storedLength) {
    if (memcmp(bytes, "VYK", 3) != 0) return 0;
    // The raw byte value 1 or 2, not a digit character.
    int type = bytes[3];
    if (type != 1 && type != 2) return 0;
    if (loadLE64(bytes + 4) != checkValueFor(type)) return 0;
    *plainLength = loadLE16(bytes + 12);
    *storedLength = loadLE16(bytes + 14);
    return type;
}

size_t selectResourceKey(int type, unsigned char* buffer, size_t bufferLength) {
    if (bufferLength < kResourceKeySize) return 0;
    memset(buffer, 0, bufferLength);
    if (type != 1 && type != 2) return 0;
    std::string key = EngineSettings::getInstance().getString(type == 1 ? EngineSettings::kResourceKey1
                                                                         : EngineSettings::kResourceKey2);
    // A setting shorter than 16 bytes leaves the rest of the buffer at the zeros written above; a
    // longer one is cut.
    memcpy(buffer, key.data(), key.size() < kResourceKeySize ? key.size() : kResourceKeySize);
    wipe(key.data(), key.size());
    return kResourceKeySize;
}

void resourceCipherSetKey(ResourceCipherContext* context, const unsigned char* key, size_t length) {
    memset(context->key, 0, sizeof(context->key));
    memcpy(context->key, key, length < kResourceKeySize ? length : kResourceKeySize);
}

void resourceCipherDecryptBlock(const ResourceCipherContext* context, unsigned char* block) {
    const uint32_t k0 = loadLE32(context->key), k1 = loadLE32(context->key + 4);
    const uint32_t k2 = loadLE32(context->key + 8), k3 = loadLE32(context->key + 12);
    uint32_t y = loadLE32(block), z = loadLE32(block + 4);
    uint32_t sum = kDecryptStartSum;
    for (int i = 0; i < kRounds; ++i) {
        // z is undone from the current y, then y from the new z, so the two lines cannot be
        // swapped. sum falls from 32 * kDelta to kDelta in the last round, and all arithmetic
        // wraps at 32 bits.
        z -= (y << 4) + k3 + (y ^ k2) + (sum ^ (y >> 5));
        y -= (z << 4) + k1 + (z ^ k0) + (sum ^ (z >> 5));
        sum -= kDelta;
    }
    storeLE32(block, y);
    storeLE32(block + 4, z);
}

long resourceCipherDecrypt(const ResourceCipherContext* context, const unsigned char* input, long length,
                           unsigned char* output) {
    if (length <= 0) return 0;
    // 13 bytes give (13 + 7) / 8 * 8 = 16.
    long rounded = (length + long(kResourceBlockSize) - 1) / long(kResourceBlockSize) * long(kResourceBlockSize);
    for (long offset = 0; offset < rounded; offset += long(kResourceBlockSize)) {
        unsigned char block[kResourceBlockSize] = {};
        long remaining = length - offset;
        memcpy(block, input + offset, size_t(remaining < long(kResourceBlockSize) ? remaining : long(kResourceBlockSize)));
        resourceCipherDecryptBlock(context, block);
        memcpy(output + offset, block, kResourceBlockSize);
    }
    return rounded;
}

ResourceDecodeResult decodeResourceBuffer(unsigned char* buffer, size_t* length) {
    const size_t n = *length;
    // The size test also keeps the subtraction of the header size below from wrapping.
    if (buffer == nullptr || n <= kResourceHeaderSize) return ResourceDecodeResult::Plain;
    uint16_t plain = 0, stored = 0;
    int type = parseResourceHeader(buffer, &plain, &stored);
    if (type == 0) return ResourceDecodeResult::Plain;
    // The header is trusted only as far as the file backs it: the prefix must
    // lie inside the file and cannot stand for more bytes than it stores.
    if (stored > n - kResourceHeaderSize || plain > stored) return ResourceDecodeResult::Damaged;

    unsigned char key[kResourceKeySize];
    selectResourceKey(type, key, sizeof(key));
    ResourceCipherContext context;
    resourceCipherSetKey(&context, key, sizeof(key));
    wipe(key, sizeof(key));

    size_t rounded = (stored + kResourceBlockSize - 1) / kResourceBlockSize * kResourceBlockSize;
    // Deciphering writes whole blocks, so a prefix of 21 bytes needs 24 here.
    auto scratch = std::make_unique<unsigned char[]>(rounded ? rounded : 1);
    resourceCipherDecrypt(&context, buffer + kResourceHeaderSize, stored, scratch.get());
    wipe(&context, sizeof(context));

    // With n = 100, P = 20 and S = 24 the tail is 60 bytes: content fills 0 to 19, the tail moves
    // from 40 to 20, and the new length is 80.
    size_t tail = n - kResourceHeaderSize - stored;
    memcpy(buffer, scratch.get(), plain);
    // Source and target may overlap, hence memmove. The copy above cannot have reached the tail,
    // because P is at most S.
    memmove(buffer + plain, buffer + kResourceHeaderSize + stored, tail);
    *length = plain + tail;
    return ResourceDecodeResult::Decrypted;
}

}  // namespace ge
