/*
 * Packs test resources by enciphering the start of the content block by block and putting a
 * 16-byte header in front, with key and check value picked by type. The constants used for packing
 * must agree with the settings file that the key guard loads, and decoding succeeds only while
 * such a guard is alive.
 */
#pragma once
// Helpers of the file-access tests: fixture paths, raw file reads, the test
// keys, and a packer for encrypted resource files (the inverse cipher lives
// only here: the engine never writes the format).
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "core/EngineSettings.h"

namespace ge::test {

// An empty name gives the fixture folder itself with a trailing '/', which serves as a search
// path.
inline std::string filesFixture(const std::string& name) { return std::string(GE_TEST_FIXTURES) + "/files/" + name; }

// A file that cannot be opened yields an empty string without an error.
inline std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs the keys the fixtures were packed with; defaults come back after.
class TestKeys {
public:
    // The settings are one shared object, so of two overlapping guards the first to end resets the
    // keys for both.
    TestKeys() { EngineSettings::getInstance().loadFromFile(filesFixture("test-settings.conf")); }
    ~TestKeys() { EngineSettings::getInstance().resetToDefaults(); }
    static constexpr uint64_t kCheck1 = 0x0123456789abcdefull;
    static constexpr uint64_t kCheck2 = 0xfedcba9876543210ull;
    static constexpr const char* kKey1 = "TestKeyNumber001";
    static constexpr const char* kKey2 = "TestKeyNumber002";
};

// Enciphers eight bytes in place with 32 TEA rounds; the key must hold at least 16 bytes. The
// second half uses the already changed first half, so deciphering has to undo them in reverse
// order.
inline void encryptBlock(const std::string& key, unsigned char* block) {
    // Assembles the bytes low end first, whatever the byte order of the machine.
    auto word = [](const unsigned char* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    auto k = reinterpret_cast<const unsigned char*>(key.data());
    uint32_t k0 = word(k), k1 = word(k + 4), k2 = word(k + 8), k3 = word(k + 12);
    uint32_t y = word(block), z = word(block + 4), sum = 0;
    for (int i = 0; i < 32; ++i) {
        sum += 0x9E3779B9u;
        y += (z << 4) + k1 + (z ^ k0) + (sum ^ (z >> 5));
        z += (y << 4) + k3 + (y ^ k2) + (sum ^ (y >> 5));
    }
    for (int i = 0; i < 4; ++i) {
        block[i] = uint8_t(y >> (8 * i));
        block[4 + i] = uint8_t(z >> (8 * i));
    }
}

struct PackOptions {
    int type = 1;
    size_t prefixLength = 0;                 // bytes of content to encipher
    // A negative value keeps the true length, so 0 can be forged too.
    int64_t plainOverride = -1;              // forge P
    int64_t storedOverride = -1;             // forge S
};

inline std::string packResource(const std::string& content, const PackOptions& options) {
    const std::string key = options.type == 2 ? TestKeys::kKey2 : TestKeys::kKey1;
    const uint64_t check = options.type == 2 ? TestKeys::kCheck2 : TestKeys::kCheck1;
    std::string prefix = content.substr(0, options.prefixLength);
    // Zeros fill the last block: a prefix of 5 gets 3 bytes, one of 16 gets none.
    std::string cipher = prefix + std::string((8 - prefix.size() % 8) % 8, '\0');
    for (size_t i = 0; i < cipher.size(); i += 8) encryptBlock(key, reinterpret_cast<unsigned char*>(&cipher[i]));
    // Lengths are cut to 16 bits, so a prefix must stay short enough for both to fit.
    uint16_t plain = uint16_t(options.plainOverride >= 0 ? options.plainOverride : int64_t(prefix.size()));
    uint16_t stored = uint16_t(options.storedOverride >= 0 ? options.storedOverride : int64_t(cipher.size()));
    std::string header = "VYK";
    header += char(options.type);
    for (int i = 0; i < 8; ++i) header += char(check >> (8 * i));
    header += char(plain & 0xFF);
    header += char(plain >> 8);
    header += char(stored & 0xFF);
    header += char(stored >> 8);
    // The tail stays readable and starts right after the prefix; the padding belongs to the
    // ciphertext alone.
    return header + cipher + content.substr(prefix.size());
}

}  // namespace ge::test
