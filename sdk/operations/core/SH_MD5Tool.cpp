/*
 * Computes MD5 digests as hexadecimal text, with the 16-character forms cut from the 32-character
 * ones. Text input passes through cText(), while MD5withData() finds the first zero byte of a raw
 * block itself.
 */
#include "operations/core/SH_MD5Tool.h"

#include <cstring>

#include "foundation/Crypto.h"
#include "operations/core/SdkSettings.h"

namespace {

// The text up to its first zero byte, as the platform's C-string digests read it.
std::string cText(const std::string& text) { return text.substr(0, std::strlen(text.c_str())); }

}  // namespace

std::string SH_MD5Tool::MD5ForLower32Bate(const std::string& text) {
    return platform::crypto::hexLower(platform::crypto::md5(cText(text)));
}

// The same text gives another digest each second: "abc" at 1700000000 is digested as
// "abc1700000000".
std::string SH_MD5Tool::SH_MD5ForLower32Bate(const std::string& text) {
    return MD5ForLower32Bate(text + getNowTimeTimestamp());
}

std::string SH_MD5Tool::SH_MD5ForUpper32Bate(const std::string& text) {
    return platform::crypto::hexUpper(platform::crypto::md5(cText(text)));
}

std::string SH_MD5Tool::SH_MD5ForUpper16Bate(const std::string& text) { return SH_MD5ForUpper32Bate(text).substr(8, 16); }

// Built on the form that appends the time, so this varies with the clock, while the upper-case
// 16-character form does not.
std::string SH_MD5Tool::SH_MD5ForLower16Bate(const std::string& text) { return SH_MD5ForLower32Bate(text).substr(8, 16); }

std::string SH_MD5Tool::getNowTimeTimestamp() { return std::to_string(SdkClock::nowSeconds()); }

std::string MD5::MD5Encrypt(const std::string& text) { return SH_MD5Tool::MD5ForLower32Bate(text); }

std::string MD5::MD5withData(const ge::Data& data) {
    const auto* bytes = reinterpret_cast<const char*>(data.getBytes());
    size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    // An empty or null block skips the search, as memchr must not be given a null pointer. For the
    // bytes "ab", zero, "c" the length is 2.
    const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
    size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    return platform::crypto::hexLower(platform::crypto::md5(std::string(bytes ? bytes : "", length)));
}
