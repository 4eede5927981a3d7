/*
 * Wraps libcrypto's one-shot digest, base64 and AES calls, plus the random generator, so that
 * callers deal only in std::string. Each output buffer is sized for the worst case first and then
 * cut to the length the library reports. A UUID is built by passing randomBytes through hexUpper.
 */
#include "foundation/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

#include <cstdio>
#include <memory>

#include "core/Base64.h"

namespace platform::crypto {
namespace {

// Looks up the high half of each byte first, so 0xAF gives the digits at 10 and 15. The unsigned
// loop variable matters: a negative char would index before the table, which must hold 16
// characters.
std::string hex(const std::string& bytes, const char* digits) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0f]);
    }
    return out;
}

}  // namespace

std::string md5(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A digest failure yields an empty string, which callers can tell from a real digest by its
    // length.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string hexLower(const std::string& bytes) { return hex(bytes, "0123456789abcdef"); }
std::string hexUpper(const std::string& bytes) { return hex(bytes, "0123456789ABCDEF"); }

std::string base64Encode(const std::string& bytes) {
    // Four characters per started group of three bytes, plus one for the terminating zero
    // EVP_EncodeBlock writes. Four bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize
    // drops the terminator.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

std::optional<std::string> base64Decode(const std::string& text) {
    std::string out(ge::base64DecodedCapacity(text.size()), '\0');
    size_t length = 0;
    if (ge::base64DecodeToBuffer(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                 reinterpret_cast<unsigned char*>(out.data()), &length) != 0) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::optional<std::string> aes128Cbc(CipherOperation operation, const std::string& data, const std::string& key,
                                     const std::string& iv) {
    // OpenSSL receives key and iv as bare pointers and reads 16 bytes from each, so a shorter
    // string would be read past its end.
    if (key.size() != 16 || iv.size() != 16) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!context) return std::nullopt;
    const bool encrypt = operation == CipherOperation::Encrypt;
    if (EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // Padding adds 1 to 16 bytes on encryption: 5 bytes become 16, and 16 become 32. One extra
    // block therefore always suffices.
    std::string out(data.size() + 16, '\0');
    int written = 0;
    int last = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    // The final call handles the last block and its padding, so it must follow the update and
    // write right behind the bytes already produced.
    if (EVP_CipherUpdate(context.get(), outBytes, &written, reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), outBytes + written, &last) != 1) {
        return std::nullopt;
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

std::string randomBytes(size_t count) {
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // The kernel's generator as a fallback; it blocks only before boot-time seeding.
        size_t filled = 0;
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal; the loop
        // then continues from where it stopped.
        while (filled < count) {
            ssize_t got = getrandom(out.data() + filled, count - filled, 0);
            if (got > 0) filled += static_cast<size_t>(got);
        }
    }
    return out;
}

std::string newUUID() {
    std::string bytes = randomBytes(16);
    // Masking keeps the random low bits and fixes the rest: 0xAB becomes 0x4B here, and 0xFF
    // becomes 0xBF in byte 8.
    bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    std::string h = hexUpper(bytes);
    // Splits the 32 digits into groups of 8, 4, 4, 4 and 12, which with four hyphens makes 36
    // characters.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace platform::crypto
