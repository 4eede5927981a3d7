#pragma once
// Percent-encoding of texts: each byte of a character outside a kept set
// becomes "%" and two upper-case hexadecimal digits.
#include <string>

// `text` with every byte that is not an ASCII letter, digit or one of the
// characters of `keep` percent-encoded.
std::string percentEncode(const std::string& text, const std::string& keep);

// The text with every character outside the URL-allowed set and every
// character of ":/?#[]@!$&’(){}<>*+,;=" encoded (the typographic apostrophe
// is in that list, so an ASCII apostrophe stays as it is).
std::string urlEncodeString(const std::string& text);
// Every "+" read as a space, then every percent escape decoded.
std::string decodeFromPercentEscapeString(const std::string& text);
