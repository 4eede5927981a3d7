/*
 * Unpacks compressed data from memory or from a zip archive into malloc buffers. zlib and gzip
 * input goes through inflateMemoryWithHint, which grows its buffer as output arrives because the
 * final size is unknown. A GEZ buffer states its size up front, so inflateGEZBuffer allocates the
 * output once and demands exactly that many bytes; the scrambled form first passes through
 * decodeEncodedPvr, which XORs words with a key stream built on first use. Output sizes are held
 * against maxInflatedSize() before memory is taken, and on failure a partly filled buffer is freed
 * and the caller gets none.
 */
#include "core/ZipUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <minizip/unzip.h>
#include <zlib.h>

#include "core/EngineSettings.h"
#include "core/LoadBudget.h"
#include "core/Log.h"

namespace ge {
namespace {

constexpr size_t kGezHeaderSize = 16;
constexpr size_t kKeyStreamWords = 1024;
constexpr size_t kFullyScrambledWords = 512;
constexpr size_t kScrambleStride = 64;
constexpr uint32_t kXxteaDelta = 0x9E3779B9u;
constexpr uint32_t kGezKey[4] = {0, 0, 0, 0};  // the packer scrambles with the all-zero key

uint16_t loadBE16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

uint32_t loadBE32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void logInflateFailure(int status) {
    switch (status) {
        case Z_VERSION_ERROR: log("ge: ZipUtils: Incompatible zlib version!"); break;
        case Z_MEM_ERROR: log("ge: ZipUtils: Out of memory while decompressing map data!"); break;
        case Z_DATA_ERROR: log("ge: ZipUtils: Incorrect zlib compressed data!"); break;
        default: log("ge: ZipUtils: Unknown error while decompressing map data!"); break;
    }
}

// XXTEA-enciphered zeros: the key stream XORed over GEZp bodies.
const uint32_t* gezKeyStream() {
    // Shared by all callers and filled once, even when several threads ask at the same moment;
    // after that it is only read.
    static uint32_t stream[kKeyStreamWords];
    static std::once_flag built;
    std::call_once(built, [] {
        uint32_t* v = stream;
        const uint32_t n = kKeyStreamWords;
        // 52 / 1024 is 0 in whole numbers, so the stream takes 6 rounds. z starts as the last word
        // because the words form a ring: word 0 is mixed with word 1023 before it and word 1 after
        // it.
        uint32_t rounds = 6 + 52 / n, sum = 0, z = v[n - 1], y = 0;
        auto mix = [&](uint32_t p, uint32_t e) {
            return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (kGezKey[(p & 3) ^ e] ^ z));
        };
        do {
            sum += kXxteaDelta;
            uint32_t e = (sum >> 2) & 3;
            uint32_t p = 0;
            for (; p < n - 1; ++p) {
                y = v[p + 1];
                z = v[p] += mix(p, e);
            }
            // p must still hold n - 1 here, as the last mix uses it to pick the key word; the
            // right neighbour of the last word wraps round to word 0.
            y = v[0];
            z = v[n - 1] += mix(p, e);
        } while (--rounds);
    });
    return stream;
}

}  // namespace

size_t ZipUtils::maxInflatedSize() {
    return static_cast<size_t>(EngineSettings::getInstance().getUnsigned(EngineSettings::kMaxInflatedSize, 512u << 20));
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateHint);
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint, size_t maxOutput,
                                        const std::function<bool(size_t)>& beforeAllocating) {
    *out = nullptr;
    // zlib counts its input in a uInt field, so a longer input is refused here instead of being
    // cut short by the cast below.
    if (in == nullptr || inLength <= 0 || static_cast<size_t>(inLength) > UINT_MAX) {
        logInflateFailure(Z_DATA_ERROR);
        return 0;
    }
    size_t cap = maxInflatedSize();
    if (maxOutput > 0 && maxOutput < cap) cap = maxOutput;
    size_t bufferSize = outLengthHint > 0 ? static_cast<size_t>(outLengthHint) : 1;
    if (bufferSize > cap) bufferSize = cap;
    if (bufferSize > UINT_MAX) bufferSize = UINT_MAX;

    if (beforeAllocating && !beforeAllocating(bufferSize)) return 0;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(bufferSize));
    if (buffer == nullptr) {
        logInflateFailure(Z_MEM_ERROR);
        return 0;
    }
    z_stream stream = {};
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferSize);

    // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
    int status = inflateInit2(&stream, 15 + 32);
    if (status != Z_OK) {
        free(buffer);
        logInflateFailure(status);
        return 0;
    }
    bool refused = false;  // by the caller's callback, which said why
    for (;;) {
        // Each pass fills the room left. A full buffer means more output may follow, so it doubles
        // and inflating goes on where it stopped: with a limit of 600 KiB, 256 KiB grows to 512,
        // then to 600, and a stream that still wants room is refused.
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) break;
        // No preset dictionary is supplied here, so a stream that asks for one cannot be read.
        if (status == Z_NEED_DICT) status = Z_DATA_ERROR;
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR) break;
        if (stream.avail_out != 0) {
            // Room left but no progress: the input ran out before the stream's end.
            status = Z_DATA_ERROR;
            break;
        }
        size_t grown = bufferSize * 2;
        if (grown > cap) grown = cap;
        if (grown > UINT_MAX) grown = UINT_MAX;
        if (grown <= bufferSize) {
            log("ge: ZipUtils: output larger than %zu bytes", bufferSize);
            status = Z_MEM_ERROR;
            break;
        }
        // Only the added bytes are announced, so the amounts of successive calls add up to the
        // buffer's size.
        if (beforeAllocating && !beforeAllocating(grown - bufferSize)) {
            refused = true;
            break;
        }
        auto* bigger = static_cast<unsigned char*>(realloc(buffer, grown));
        if (bigger == nullptr) {
            log("ge: ZipUtils: realloc failed");
            status = Z_MEM_ERROR;
            break;
        }
        // realloc may have moved the data, so next_out is set again from the new address, behind
        // the bytes already written. That needs the old size, hence bufferSize changes last.
        buffer = bigger;
        stream.next_out = buffer + bufferSize;
        stream.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = grown;
    }
    size_t produced = bufferSize - stream.avail_out;
    inflateEnd(&stream);
    if (refused) {
        free(buffer);
        return 0;
    }
    if (status != Z_STREAM_END) {
        free(buffer);
        logInflateFailure(status);
        return 0;
    }
    if (produced == 0) {  // nothing to hand out
        free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<ssize_t>(produced);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isGEZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer != nullptr && length >= static_cast<ssize_t>(kGezHeaderSize) &&
           (memcmp(buffer, "GEZ!", 4) == 0 || memcmp(buffer, "GEZp", 4) == 0);
}

bool ZipUtils::declaredGEZSize(const unsigned char* buffer, ssize_t length, uint32_t* size) {
    if (!isGEZBuffer(buffer, length)) return false;
    unsigned char field[4];
    memcpy(field, buffer + 12, sizeof(field));
    if (buffer[3] == 'p') {
        // The scrambled form scrambles the length field too: it is the first
        // word of the scrambled body.
        unsigned int word = 0;
        memcpy(&word, field, sizeof(word));
        // Word 0 of the body is XORed with key word 0 whatever follows it, so it can be decoded
        // without the rest.
        decodeEncodedPvr(&word, 1);
        memcpy(field, &word, sizeof(word));
    }
    *size = loadBE32(field);
    return true;
}

// Header layout, numbers big-endian: the mark in bytes 0 to 3, the compression method at 4, the
// header format at 6, the uncompressed length at 12, and the zlib stream from 16 on.
int ZipUtils::inflateGEZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out) {
    *out = nullptr;
    if (buffer == nullptr || length < static_cast<ssize_t>(kGezHeaderSize) || buffer[0] != 'G' || buffer[1] != 'E') {
        LoadBudget::refuse("ge: Invalid GEZ file");
        return -1;
    }
    const unsigned char* data = buffer;
    std::vector<unsigned char> descrambled;
    if (buffer[2] == 'Z' && buffer[3] == '!') {
        if (loadBE16(buffer + 6) > 2) {
            log("ge: Unsupported GEZ header format");
            return -1;
        }
        if (loadBE16(buffer + 4) != 0) {
            log("ge: GEZ Unsupported compression method");
            return -1;
        }
    } else if (buffer[2] == 'Z' && buffer[3] == 'p') {
        if (loadBE16(buffer + 6) != 0) {
            log("ge: Unsupported GEZ header format");
            return -1;
        }
        if (loadBE16(buffer + 4) != 0) {
            log("ge: GEZ Unsupported compression method");
            return -1;
        }
        // The scrambling covers whole words from byte 12 on, the length field
        // included; work on a copy so the caller's buffer stays as it was.
        descrambled.assign(buffer, buffer + length);
        // Only whole words are scrambled: a 30-byte buffer has 18 bytes from byte 12 on, giving 4
        // words, and its last 2 bytes stay as they are. Copying through the vector keeps the word
        // accesses aligned.
        std::vector<unsigned int> words(static_cast<size_t>(length - 12) / 4);
        memcpy(words.data(), descrambled.data() + 12, words.size() * 4);
        decodeEncodedPvr(words.data(), static_cast<ssize_t>(words.size()));
        memcpy(descrambled.data() + 12, words.data(), words.size() * 4);
        data = descrambled.data();
    } else {
        LoadBudget::refuse("ge: Invalid GEZ file");
        return -1;
    }

    const uint32_t expected = loadBE32(data + 12);
    if (expected > maxInflatedSize() || expected > static_cast<uint32_t>(INT_MAX)) {
        log("ge: GEZ: Failed to allocate memory for texture");
        return -1;
    }
    // malloc(0) may return null, which would read as out of memory; asking for one byte keeps an
    // empty body apart from that.
    auto* output = static_cast<unsigned char*>(malloc(expected ? expected : 1));
    if (output == nullptr) {
        log("ge: GEZ: Failed to allocate memory for texture");
        return -1;
    }
    // uncompress reads the room available from produced and leaves the number of bytes written
    // there. A body larger than expected fails instead of running past the buffer.
    uLongf produced = expected;
    int status = uncompress(output, &produced, data + kGezHeaderSize, static_cast<uLong>(length) - kGezHeaderSize);
    // A body that inflates to fewer bytes than the header promises would hand
    // out uninitialised memory; refuse it like a broken stream.
    if (status != Z_OK || produced != expected) {
        log("ge: GEZ: Failed to uncompress data");
        free(output);
        return -1;
    }
    *out = output;
    return static_cast<int>(expected);
}

// XOR undoes itself, so running this twice gives the words back. The first 512 words are all
// changed, then one in 64: word 512 uses key word 512, word 576 key word 513. The key index wraps
// at 1024, so word 33280 starts again with key word 0. Up to 512 words the second loop does not
// run.
void ZipUtils::decodeEncodedPvr(unsigned int* data, ssize_t wordCount) {
    if (data == nullptr || wordCount <= 0) return;
    const uint32_t* key = gezKeyStream();
    const size_t count = static_cast<size_t>(wordCount);
    size_t k = 0;
    auto nextKey = [&] {
        uint32_t word = key[k];
        k = (k + 1) % kKeyStreamWords;
        return word;
    };
    size_t fully = count < kFullyScrambledWords ? count : kFullyScrambledWords;
    for (size_t i = 0; i < fully; ++i) data[i] ^= nextKey();
    for (size_t i = kFullyScrambledWords; i < count; i += kScrambleStride) data[i] ^= nextKey();
}

unsigned char* ZipUtils::readZipMember(const std::string& zipPath, const std::string& name, ssize_t* size) {
    *size = 0;
    if (zipPath.empty()) return nullptr;
    unzFile archive = unzOpen(zipPath.c_str());
    if (archive == nullptr) return nullptr;

    unsigned char* buffer = nullptr;
    bool ok = false;
    // Runs once; each break leads to unzClose and the shared cleanup below.
    do {
        if (unzLocateFile(archive, name.c_str(), 1) != UNZ_OK) break;
        unz_file_info info;
        char memberName[260];
        if (unzGetCurrentFileInfo(archive, &info, memberName, sizeof(memberName), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // The size comes from the archive: bound it before allocating.
        if (info.uncompressed_size > maxInflatedSize() || info.uncompressed_size > static_cast<uLong>(INT_MAX)) {
            log("ge: ZipUtils: member %s is too large", name.c_str());
            break;
        }
        if (unzOpenCurrentFile(archive) != UNZ_OK) break;
        const unsigned expected = static_cast<unsigned>(info.uncompressed_size);
        buffer = static_cast<unsigned char*>(malloc(expected ? expected : 1));
        // A failed allocation becomes -1, which cannot equal the expected size, so it takes the
        // failure path below with the member closed as usual.
        int read = buffer ? unzReadCurrentFile(archive, buffer, expected) : -1;
        unsigned char extra;
        // One more byte is asked for to see that the member ends where its entry says. An empty
        // member passes, giving a non-null 1-byte buffer and size 0.
        bool whole = read == static_cast<int>(expected) && unzReadCurrentFile(archive, &extra, 1) == 0;
        // Closing after a whole read compares the CRC.
        int closed = unzCloseCurrentFile(archive);
        if (!whole || closed != UNZ_OK) {
            LoadBudget::refuse("ge: ZipUtils: member %s is damaged", name.c_str());
            break;
        }
        *size = static_cast<ssize_t>(expected);
        ok = true;
    } while (false);
    unzClose(archive);
    if (!ok) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

}  // namespace ge
