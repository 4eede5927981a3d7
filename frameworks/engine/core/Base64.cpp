/*
 * Decodes base64 text to bytes, into a buffer the caller supplies or one allocated here. Both ways
 * run the same loop, which looks each byte up in a table, gathers four 6-bit values into 24 bits
 * and writes three bytes. The loop relies on the output having the room that the capacity function
 * computes.
 */
#include "core/Base64.h"
#include "core/LogLevel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace ge {
namespace {

// Value of each byte in the alphabet, or -1.
struct DecodeTable {
    signed char value[256];
    DecodeTable() {
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    }
};

const DecodeTable kTable;

}  // namespace

size_t base64DecodedCapacity(size_t inLength) {
    // Whole groups give three bytes each, a padded group at most two.
    return (inLength / 4 + 1) * 3;
}

int base64DecodeToBuffer(const unsigned char* in, size_t inLength, unsigned char* output, size_t* outLength) {
    size_t written = 0;
    unsigned int bits = 0;
    int count = 0;
    size_t i = 0;
    for (; i < inLength && in[i] != '='; ++i) {
        int value = kTable.value[in[i]];
        // Bytes outside the alphabet, such as line breaks, are skipped: they neither count towards
        // a group nor raise an error.
        if (value < 0) continue;
        bits |= static_cast<unsigned int>(value);
        if (++count == 4) {
            output[written++] = static_cast<unsigned char>(bits >> 16);
            output[written++] = static_cast<unsigned char>(bits >> 8);
            output[written++] = static_cast<unsigned char>(bits);
            bits = 0;
            count = 0;
        } else {
            bits <<= 6;
        }
    }
    int errors = 0;
    if (i < inLength) {  // stopped at '='
        switch (count) {
            case 1:
                ge::logError("base64Decode: encoding incomplete: at least 2 bits missing");
                errors = 1;
                break;
            case 2:
                // Two values hold 12 bits, already shifted up 6 for a third, so the byte is the
                // top 8 of 18: "QQ==" gives 16 and 16, bits 0x10400, and >> 10 leaves 0x41.
                output[written++] = static_cast<unsigned char>(bits >> 10);
                break;
            case 3:
                output[written++] = static_cast<unsigned char>(bits >> 16);
                output[written++] = static_cast<unsigned char>(bits >> 8);
                break;
            default:
                break;
        }
    }
    *outLength = written;
    return errors;
}

// On success the caller owns *out and releases it with free(). A result of 0 with *out null is a
// failure; 0 with a buffer means the input decoded to no bytes.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    *out = nullptr;
    if (base64DecodedCapacity(inLength) > static_cast<size_t>(INT_MAX)) return 0;  // length must fit the result
    *out = static_cast<unsigned char*>(malloc(base64DecodedCapacity(inLength)));
    if (*out == nullptr) return 0;
    size_t outLength = 0;
    if (base64DecodeToBuffer(in, inLength, *out, &outLength) > 0) {
        ge::logError("Base64Utils: error decoding");
        free(*out);
        *out = nullptr;
        return 0;
    }
    return static_cast<int>(outLength);
}

}  // namespace ge
