/*
 * Binds the core's percent coding to fixed choices: which punctuation stays unescaped, and how "+"
 * is read.
 */
#include "operations/core/URLEncodeing.h"

#include "core/StringUtils.h"

std::string urlEncodeString(const std::string& text) { return ge::StringUtils::percentEncoded(text, "-._~'"); }

std::string decodeFromPercentEscapeString(const std::string& text) {
    return ge::StringUtils::percentDecoded(text, ge::StringUtils::PlusSign::Space);
}
