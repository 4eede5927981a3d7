#pragma once
// Percent-encoding of texts for the SDK's requests (over the core's
// ge::StringUtils::percentEncoded and percentDecoded).
#include <string>

// The text with every character outside the URL-allowed set and every
// character of ":/?#[]@!$&’(){}<>*+,;=" encoded (the typographic apostrophe
// is in that list, so an ASCII apostrophe stays as it is).
std::string urlEncodeString(const std::string& text);
// Every "+" read as a space, then every percent escape decoded.
std::string decodeFromPercentEscapeString(const std::string& text);
