#pragma once
// The digest, cipher and base64 routines the SDK code asks of the platform,
// over OpenSSL's libcrypto. Byte strings travel as std::string.
#include <optional>
#include <string>

namespace platform::crypto {

// The 16-byte MD5 digest of `bytes`.
std::string md5(const std::string& bytes);

// Two hexadecimal characters per byte, in byte order.
std::string hexLower(const std::string& bytes);
std::string hexUpper(const std::string& bytes);

// Standard base64 (RFC 4648) with "=" padding and no line breaks.
std::string base64Encode(const std::string& bytes);
// Decodes base64 text, skipping characters outside the alphabet; nullopt
// when what is left is not base64.
std::optional<std::string> base64Decode(const std::string& text);

// AES-128 in CBC mode with PKCS#7 padding. `key` and `iv` are 16 bytes
// each. nullopt when the cipher reports an error (a bad padding on
// decryption, say).
enum class CipherOperation { Encrypt = 0, Decrypt = 1 };
std::optional<std::string> aes128Cbc(CipherOperation operation, const std::string& data, const std::string& key,
                                     const std::string& iv);

// `count` random bytes from the system's generator.
std::string randomBytes(size_t count);
// A fresh random (version 4) UUID in its 36-character upper-case form.
std::string newUUID();

}  // namespace platform::crypto
