#include "operations/core/URLEncodeing.h"

#include "core/StringUtils.h"

std::string percentEncode(const std::string& text, const std::string& keep) {
    return ge::StringUtils::percentEncoded(text, keep);
}

std::string urlEncodeString(const std::string& text) { return percentEncode(text, "-._~'"); }

std::string decodeFromPercentEscapeString(const std::string& text) {
    return ge::StringUtils::percentDecoded(text, ge::StringUtils::PlusSign::Space);
}
