#pragma once
// Encrypted resource files: a 16-byte header ("VYK", a type byte, an 8-byte
// check value, the plain length P and the stored length S of the prefix, all
// little-endian), S bytes of enciphered prefix, then the rest of the file in
// plain. The two keys and check values come from EngineSettings.
// The cipher keeps the data away from casual eyes only; it proves nothing
// about where a file came from.
#include <cstddef>
#include <cstdint>

namespace ge {

constexpr size_t kResourceHeaderSize = 16;
constexpr size_t kResourceKeySize = 16;
constexpr size_t kResourceBlockSize = 8;

struct ResourceCipherContext {
    unsigned char key[kResourceKeySize];
};

// The header's type (1 or 2) when `bytes` (at least 16 of them) start with a
// valid header, storing P and S; 0 otherwise (P and S untouched).
int parseResourceHeader(const unsigned char* bytes, uint16_t* plainLength, uint16_t* storedLength);

// Copies the key of `type` into `buffer` (zeroed first) and returns 16; a
// buffer shorter than 16 bytes is left alone and gives 0, as does an unknown
// type (buffer zeroed).
size_t selectResourceKey(int type, unsigned char* buffer, size_t bufferLength);

// Zeroes the context and copies min(length, 16) key bytes into it.
void resourceCipherSetKey(ResourceCipherContext* context, const unsigned char* key, size_t length);

// Deciphers one 8-byte block in place.
void resourceCipherDecryptBlock(const ResourceCipherContext* context, unsigned char* block);

// Deciphers `length` input bytes block by block (a last partial block is
// padded with zeros) into `output`, which must hold `length` rounded up to a
// multiple of 8 bytes; returns that rounded length, 0 when `length` <= 0.
// Never reads input past `length`.
long resourceCipherDecrypt(const ResourceCipherContext* context, const unsigned char* input, long length,
                           unsigned char* output);

enum class ResourceDecodeResult {
    Plain,      // no valid header: the buffer is the file's content as it is
    Decrypted,  // the buffer now starts with the content, *length updated
    Damaged,    // a valid header whose lengths do not fit the file; buffer untouched
};

// Decodes a whole file read into `buffer` (`*length` bytes) in place. A file
// of 16 bytes or less is always plain.
ResourceDecodeResult decodeResourceBuffer(unsigned char* buffer, size_t* length);

}  // namespace ge
