#pragma once
// MD5 digests in the forms the SDK uses: of a text's UTF-8 bytes up to its
// first zero byte, as 32 (or 16) hexadecimal characters.
#include <string>

#include "core/Data.h"

class SH_MD5Tool {
public:
    static std::string MD5ForLower32Bate(const std::string& text);
    // The lower-case digest of the text followed by the current time in
    // whole seconds (getNowTimeTimestamp).
    static std::string SH_MD5ForLower32Bate(const std::string& text);
    static std::string SH_MD5ForUpper32Bate(const std::string& text);
    // Characters 8 to 23 of the 32-character forms.
    static std::string SH_MD5ForUpper16Bate(const std::string& text);
    static std::string SH_MD5ForLower16Bate(const std::string& text);
    // Seconds since 1970 as decimal text.
    static std::string getNowTimeTimestamp();
};

class MD5 {
public:
    static std::string MD5Encrypt(const std::string& text);
    // The lower-case digest of the block's bytes up to its first zero byte,
    // or of the whole block when it holds none.
    static std::string MD5withData(const ge::Data& data);
};
