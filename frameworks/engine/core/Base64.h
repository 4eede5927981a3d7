#pragma once
// Base64 decoding (standard alphabet, '=' padding). Bytes outside the
// alphabet are skipped, so text with line breaks decodes as if it had none.
#include <cstddef>

namespace ge {

// Decodes `inLength` bytes of text into a new buffer (C malloc; the caller
// frees it) stored through `out`; returns the decoded length (an empty text
// gives a buffer and 0). On an error `*out` is null and the result 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// The decoder proper: writes into `output`, which must hold
// base64DecodedCapacity(inLength) bytes, and stores the byte count. Returns
// the number of errors (0 or 1).
int base64DecodeToBuffer(const unsigned char* in, size_t inLength, unsigned char* output, size_t* outLength);

// An upper bound of the decoded size of `inLength` bytes of text, plus one.
size_t base64DecodedCapacity(size_t inLength);

}  // namespace ge
