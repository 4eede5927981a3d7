#pragma once
// Signed script files: the sign bytes, then XXTEA (corrected block TEA) over
// little-endian 32-bit words holding the script zero-padded to a multiple of
// 4 bytes (at least one word) followed by one word with the script's byte
// length. The key is the
// key text's first 16 bytes, zero-padded, read as four little-endian words.
// This hides scripts; it does not authenticate them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ge::lua {

void xxteaEncrypt(uint32_t* words, size_t count, const uint32_t key[4]);
void xxteaDecrypt(uint32_t* words, size_t count, const uint32_t key[4]);

bool hasScriptSign(std::string_view data, std::string_view sign);
std::string encryptScript(std::string_view plain, std::string_view key, std::string_view sign);
// `data` starts with the sign. False, with `plain` untouched, when the body is
// not a whole number of words, too short, or its length word does not fit.
bool decryptScript(std::string_view data, std::string_view key, std::string_view sign, std::string* plain);

}  // namespace ge::lua
