/*
 * Turns scripts into signed, encrypted containers and back. Encryption packs the bytes into words,
 * appends the byte length, enciphers the words in place and puts the plain sign in front.
 * Decryption checks the sign and the body size, reverses the cipher and uses the recovered length
 * to cut off the padding. Both directions share the key and word packing helpers, so a change to
 * either must suit both.
 */
#include "scripting/lua-bindings/manual/ScriptCipher.h"

#include <cstring>
#include <vector>

namespace ge::lua {
namespace {

constexpr uint32_t kDelta = 0x9e3779b9;

uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const uint32_t key[4]) {
    // The word position and e choose the key word: p = 5 and e = 2 give (5 & 3) ^ 2 = 3.
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

void makeKey(std::string_view text, uint32_t key[4]) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, text.data(), text.size() < 16 ? text.size() : 16);
    for (int i = 0; i < 4; ++i) {
        key[i] = uint32_t(bytes[4 * i]) | uint32_t(bytes[4 * i + 1]) << 8 | uint32_t(bytes[4 * i + 2]) << 16 |
                 uint32_t(bytes[4 * i + 3]) << 24;
    }
}

std::vector<uint32_t> toWords(std::string_view bytes) {
    // Rounds up to whole words, so 5 bytes take (5 + 3) / 4 = 2 words and the 3 spare bytes stay
    // zero.
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The unsigned cast keeps bytes from 0x80 up from sign-extending over the word's higher
        // bytes.
        words[i / 4] |= uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    }
    return words;
}

// Needs count to be at most four times the number of words.
std::string toBytes(const std::vector<uint32_t>& words, size_t count) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xff);
    return bytes;
}

}  // namespace

void xxteaEncrypt(uint32_t* v, size_t n, const uint32_t key[4]) {
    if (n < 2) return;
    // Short data gets more rounds: 2 words take 6 + 26 = 32, and 53 or more take 6.
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += mx(sum, y, z, p, e, key);
        }
        // The last word's next neighbour is the first word, already changed in this round; p is n
        // - 1 here.
        y = v[0];
        z = v[n - 1] += mx(sum, y, z, p, e, key);
    }
}

void xxteaDecrypt(uint32_t* v, size_t n, const uint32_t key[4]) {
    if (n < 2) return;
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    // Starts from the sum that encryption ended with, wrapping at 32 bits in the same way, and
    // counts down.
    uint32_t sum = rounds * kDelta, y = v[0], z;
    while (rounds-- > 0) {
        uint32_t e = (sum >> 2) & 3;
        size_t p;
        // Runs from the last word back, so each word meets the same neighbour values that
        // encryption used for it.
        for (p = n - 1; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= mx(sum, y, z, p, e, key);
        }
        z = v[n - 1];
        y = v[0] -= mx(sum, y, z, p, e, key);
        sum -= kDelta;
    }
}

bool hasScriptSign(std::string_view data, std::string_view sign) {
    // An empty sign matches nothing.
    return !sign.empty() && data.size() >= sign.size() && data.substr(0, sign.size()) == sign;
}

std::string encryptScript(std::string_view plain, std::string_view key, std::string_view sign) {
    std::vector<uint32_t> words = toWords(plain);
    if (words.empty()) words.push_back(0);  // the cipher needs two words at least
    words.push_back(static_cast<uint32_t>(plain.size()));
    uint32_t k[4];
    makeKey(key, k);
    xxteaEncrypt(words.data(), words.size(), k);
    return std::string(sign) + toBytes(words, words.size() * 4);
}

bool decryptScript(std::string_view data, std::string_view key, std::string_view sign, std::string* plain) {
    if (!plain || !hasScriptSign(data, sign)) return false;
    std::string_view body = data.substr(sign.size());
    // Two words, one of payload and the length, are the least that encryptScript writes.
    if (body.size() < 8 || body.size() % 4 != 0) return false;
    std::vector<uint32_t> words = toWords(body);
    uint32_t k[4];
    makeKey(key, k);
    xxteaDecrypt(words.data(), words.size(), k);
    size_t capacity = (words.size() - 1) * 4;
    size_t length = words.back();
    // The length word must name the padded payload: at most 3 bytes of
    // padding, except in the two-word minimum container.
    if (length > capacity || (capacity - length > 3 && words.size() > 2)) return false;
    *plain = toBytes(words, length);
    return true;
}

}  // namespace ge::lua
