/*
 * Decodes the values of a builder document from a byte buffer that the caller keeps alive, since
 * only the pointer is stored. Integers are built bit by bit through readBit, while the other reads
 * go through readBytes, which needs the cursor on a byte boundary. Both set the sticky failure
 * flag when the data runs out, so a caller may decode several values in a row and test failed()
 * once afterwards.
 */
#include "scenebuilder/SBStream.h"

#include <cstring>

namespace scenebuilder {

namespace {
// A valid file never has more leading zero bits than this in one code.
constexpr int kMaxGammaZeros = 32;
}  // namespace

void SBStream::reset(const unsigned char* bytes, size_t size) {
    _bytes = bytes;
    _size = bytes ? size : 0;
    _byte = 0;
    _bit = 0;
    _failed = false;
    _started = true;
}

// Bits leave a byte from the lowest upwards: 0x14 gives 0, 0, 1, 0, 1, 0, 0, 0.
bool SBStream::readBit(int* bit) {
    if (_failed || _byte >= _size) {
        _failed = true;
        return false;
    }
    *bit = (_bytes[_byte] >> _bit) & 1;
    if (++_bit == 8) {
        _bit = 0;
        ++_byte;
    }
    return true;
}

void SBStream::alignToByte() {
    if (_bit != 0) {
        _bit = 0;
        ++_byte;
    }
}

// Counts the zeros before the first 1, then reads that many bits below it. Byte 0x14 has two
// zeros, a 1, then 0 and 1, so value is 5: unsigned 4, signed 2. An even value is negative when
// signed: 4 gives -2.
int32_t SBStream::readInt(bool isSigned) {
    if (_failed) return 0;
    int zeros = 0;
    int bit = 0;
    for (;;) {
        if (!readBit(&bit)) return 0;
        if (bit) break;
        if (++zeros > kMaxGammaZeros) {
            _failed = true;
            return 0;
        }
    }
    // With 32 zeros the code is 33 bits wide, hence the 64-bit accumulator.
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
        if (!readBit(&bit)) return 0;
        value = (value << 1) | static_cast<uint64_t>(bit);
    }
    alignToByte();
    if (!isSigned) return static_cast<int32_t>(static_cast<uint32_t>(value - 1));
    if (value & 1) return static_cast<int32_t>(static_cast<uint32_t>((value - 1) / 2));
    return static_cast<int32_t>(-static_cast<int64_t>(value / 2));
}

bool SBStream::readBytes(void* out, size_t n) {
    // Comparing the bytes left with n, instead of adding n to the cursor, cannot overflow for a
    // huge n.
    if (_failed || _bit != 0 || _byte > _size || _size - _byte < n) {
        _failed = true;
        if (out && n) std::memset(out, 0, n);
        return false;
    }
    if (n) std::memcpy(out, _bytes + _byte, n);
    _byte += n;
    return true;
}

uint8_t SBStream::readByte() {
    uint8_t value = 0;
    readBytes(&value, 1);
    return value;
}

bool SBStream::readBool() { return readByte() != 0; }

float SBStream::readFloat() {
    const uint8_t code = readByte();
    if (_failed) return 0.0f;
    switch (code) {
        case 0: return 0.0f;
        case 1: return 1.0f;
        case 2: return -1.0f;
        case 3: return 0.5f;
        case 4: return static_cast<float>(readInt(true));
        default: {
            unsigned char raw[4];
            if (!readBytes(raw, 4)) return 0.0f;
            // Shifting the bytes together, lowest first, gives the same float on hosts of either
            // byte order.
            const uint32_t bits = static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                                  (static_cast<uint32_t>(raw[2]) << 16) | (static_cast<uint32_t>(raw[3]) << 24);
            float value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
    }
}

std::string SBStream::readUTF8() {
    unsigned char lengthBytes[2];
    if (!readBytes(lengthBytes, 2)) return {};
    const size_t length = (static_cast<size_t>(lengthBytes[0]) << 8) | lengthBytes[1];
    if (_byte > _size || _size - _byte < length) {
        _failed = true;
        return {};
    }
    const char* text = reinterpret_cast<const char*>(_bytes + _byte);
    _byte += length;
    return std::string(text, strnlen(text, length));
}

}  // namespace scenebuilder
