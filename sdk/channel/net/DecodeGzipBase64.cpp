/*
 * Turns a JSON value into a scrambled, gzipped body and back again. Encoding runs compactJson,
 * Base64, scramble and gzipData in that order; decodeScrambled undoes the steps in reverse, and
 * the first one to give nullopt ends the chain. Both directions fetch the key table through
 * getArray, so a table of the wrong size stops them, while zoq_decodingJSON skips scrambling and
 * needs no table. codingJSON breaks its Base64 into lines and encodeReply does not, which is why
 * there is a lenient and a strict reader. Nothing is kept between calls.
 */
#include "channel/net/DecodeGzipBase64.h"

#include <zlib.h>

#include <climits>
#include <cstdint>

#include "channel/core/ChannelSettings.h"
#include "foundation/SdkLog.h"
#include "core/StringUtils.h"
#include "foundation/Crypto.h"
#include "foundation/Json.h"

namespace {

// The period of the key and the line length below are separate rules that happen to share a value;
// changing one must not change the other.
constexpr size_t kKeyCount = 64;
constexpr size_t kLineLength = 64;
// The largest reply we inflate: far above any reply of the server, far
// below what would exhaust memory when a body is a compression bomb.
constexpr size_t kMaxInflated = size_t{32} << 20;

// Code points from U+10000 up become a surrogate pair. U+1F600 less 0x10000 is 0xF600: its upper
// bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00. On ill-formed input `out` is
// left untouched and the result is false.
bool toUtf16(const std::string& utf8, std::u16string* out) {
    std::u32string wide;
    if (!ge::StringUtils::UTF8ToUTF32(utf8, wide)) return false;
    out->clear();
    out->reserve(wide.size());
    for (char32_t c : wide) {
        if (c >= 0x10000) {
            c -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(c));
        }
    }
    return true;
}

// Only the converter's verdict counts; the decoded text is thrown away.
bool isValidUtf8(const std::string& bytes) {
    std::u32string ignored;
    return ge::StringUtils::UTF8ToUTF32(bytes, ignored);
}

// The JSON text of a dictionary or an array; a log line and nullopt for
// anything JSON cannot hold.
std::optional<std::string> compactJson(const ge::Value& object) {
    // A scalar never reaches the writer: `text` stays empty and takes the same failure branch as a
    // write that failed or gave ill-formed UTF-8.
    auto type = object.getType();
    std::optional<std::string> text;
    if (type == ge::Value::Type::MAP || type == ge::Value::Type::VECTOR) text = platform::json::write(object, false);
    if (!text || !isValidUtf8(*text)) {
        sdk_log::warning("JSON序列化失败----%s", "the value is not a dictionary or an array that JSON can hold");
        return std::nullopt;
    }
    return text;
}

std::optional<ge::Value> parseJson(const std::string& bytes) {
    std::optional<ge::Value> value = platform::json::read(bytes);
    if (!value || (value->getType() != ge::Value::Type::MAP && value->getType() != ge::Value::Type::VECTOR)) {
        sdk_log::warning("JSON序列化失败----%s", "the data is not a JSON dictionary or array");
        return std::nullopt;
    }
    return value;
}

std::string withLineBreaks(const std::string& base64) {
    std::string out;
    // Room for one CR LF per full line, enough for every length: 100 characters reserve 102 and
    // use exactly that (64, the break, 36), while 128 reserve 132 and use 130.
    out.reserve(base64.size() + base64.size() / kLineLength * 2);
    for (size_t at = 0; at < base64.size(); at += kLineLength) {
        // Breaks go only between lines, so there is none at the start or the end, and text of up
        // to 64 characters comes out unchanged.
        if (at > 0) out += "\r\n";
        out.append(base64, at, kLineLength);
    }
    return out;
}

// "x", one number per character (its code plus its key's), "_" between, "y".
std::optional<std::string> scramble(const std::string& ascii) {
    // With keys starting 10, 20 the text "AB" (65, 66) becomes "x75_86y". CR and LF are shifted
    // like any other character and use up a key position too, so the first character of the second
    // line, at index 66, takes key 2 and not key 0.
    std::vector<char16_t> keys = DecodeGzipBase64::getArray();
    if (keys.size() != kKeyCount) return std::nullopt;
    std::string text = "x";
    text.reserve(ascii.size() * 4 + 2);
    for (size_t i = 0; i < ascii.size(); ++i) {
        if (i > 0) text += '_';
        text += std::to_string(static_cast<unsigned char>(ascii[i]) + static_cast<unsigned>(keys[i % kKeyCount]));
    }
    text += 'y';
    return text;
}

bool isSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The leading decimal integer of a part: white space and a sign first,
// reading stops at the first other character, no digits give 0, and values
// beyond the 32-bit range saturate.
int32_t leadingInteger(const char16_t* begin, const char16_t* end) {
    const char16_t* at = begin;
    while (at < end && isSpace(*at)) ++at;
    bool negative = false;
    if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
    int64_t value = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        // Holding the value at 2147483648 keeps further digits from overflowing 64 bits. The bound
        // is one above INT32_MAX so that a negated value can still reach INT32_MIN exactly; a
        // positive one is brought down to INT32_MAX below.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;  // saturated already
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The Base64 text hidden in a scrambled text (its wrapper characters not
// examined); nullopt when the text is too short or the key table is unset.
std::optional<std::u16string> unscramble(const std::string& bytes) {
    std::u16string text;
    // At least two units are needed, or `end` would lie before `at` once the first and last unit
    // are skipped.
    if (bytes.empty() || !toUtf16(bytes, &text) || text.size() < 2) return std::nullopt;
    std::vector<char16_t> keys = DecodeGzipBase64::getArray();
    if (keys.size() != kKeyCount) return std::nullopt;
    const char16_t* at = text.data() + 1;
    const char16_t* end = text.data() + text.size() - 1;
    std::u16string out;
    // The loop has no condition because there is one more part than there are separators; it ends
    // after the part that reaches `end`. An empty part still yields a character, read as 0. With
    // keys 10, 20, "x75_86y" gives 65 and 66, "AB".
    for (size_t i = 0;; ++i) {
        const char16_t* part = at;
        while (at < end && *at != u'_') ++at;
        // Subtracting in 64 bits leaves room for a saturated number less its key. The result is
        // cut to 16 bits, so a number 5 under key 10 gives -5 and then 0xFFFB, which strictBase64
        // rejects.
        int64_t code = int64_t{leadingInteger(part, at)} - keys[i % kKeyCount];
        out.push_back(static_cast<char16_t>(static_cast<uint64_t>(code) & 0xFFFF));
        if (at == end) break;
        ++at;
    }
    return out;
}

int base64Digit(char16_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 read strictly: only the alphabet, a length that is a
// multiple of four, and "=" only as the last one or two characters.
std::optional<std::string> strictBase64(const std::u16string& text) {
    // Empty text passes this test and gives empty bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == u'=') padding = text.size() >= 2 && text[text.size() - 2] == u'=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        uint32_t group = 0;
        bool last = at + 4 == text.size();
        for (size_t k = 0; k < 4; ++k) {
            char16_t c = text[at + k];
            int digit = base64Digit(c);
            if (digit < 0) {
                // "=" is accepted only in the last group and only in the places counted as
                // padding: k 3 for one, k 2 and 3 for two. "A===" therefore fails at k 1, since
                // padding never exceeds 2.
                if (!(last && c == u'=' && k >= 4 - padding)) return std::nullopt;
                digit = 0;
            }
            group = group << 6 | static_cast<uint32_t>(digit);
        }
        // Each padding character takes one byte off the last group. "QQ==" gives the digits 16,
        // 16, 0, 0, the group 0x410000 and one byte, 0x41, "A".
        size_t bytes = last ? 3 - padding : 3;
        for (size_t k = 0; k < bytes; ++k) out.push_back(static_cast<char>(group >> (16 - 8 * k) & 0xFF));
    }
    return out;
}

// Shared by both readers of scrambled bodies. Empty data comes through the inflater unchanged and
// is then refused by unscramble.
std::optional<ge::Value> decodeScrambled(const std::optional<std::string>& data, bool lenient) {
    std::optional<std::string> text = zoqLFCGzipUtillity::uncompressZippedData(data);
    if (!text) return std::nullopt;
    std::optional<std::u16string> base64 = unscramble(*text);
    if (!base64) return std::nullopt;
    // The line breaks can go only after unscrambling, because each holds a key position; dropping
    // their numbers earlier would shift the key for everything behind them. Without this step a
    // break makes strictBase64 fail.
    if (lenient) std::erase_if(*base64, [](char16_t c) { return c == u'\r' || c == u'\n'; });
    std::optional<std::string> json = strictBase64(*base64);
    if (!json || !isValidUtf8(*json)) return std::nullopt;
    return parseJson(*json);
}

const char* initErrorText(int code) {
    switch (code) {
        case Z_STREAM_ERROR: return "Invalid parameter passed in to function.";
        case Z_MEM_ERROR: return "Insufficient memory.";
        case Z_VERSION_ERROR: return "The version of zlib.h and the version of the library linked do not match.";
        default: return "Unknown error code.";
    }
}

const char* deflateErrorText(int code) {
    switch (code) {
        case Z_ERRNO: return "Error occured while reading file.";
        case Z_STREAM_ERROR: return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
        case Z_DATA_ERROR: return "The deflate data was invalid or incomplete.";
        case Z_MEM_ERROR: return "Memory could not be allocated for processing.";
        case Z_BUF_ERROR: return "Ran out of output buffer for writing compressed bytes.";
        case Z_VERSION_ERROR: return "The version of zlib.h and the version of the library linked do not match.";
        default: return "Unknown error code.";
    }
}

}  // namespace

// decodingJSON cannot read this output once the JSON exceeds 48 bytes: 48 bytes fill one line of
// 64 characters, 49 need 68 and so a break. Use decodeRequestLeniently for it.
std::optional<std::string> DecodeGzipBase64::codingJSON(const ge::Value& object) {
    std::optional<std::string> json = compactJson(object);
    if (!json) return std::nullopt;
    std::optional<std::string> text = scramble(withLineBreaks(platform::crypto::base64Encode(*json)));
    if (!text) return std::nullopt;
    return zoqLFCGzipUtillity::gzipData(*text);
}

std::optional<ge::Value> DecodeGzipBase64::decodingJSON(const std::optional<std::string>& data) {
    return decodeScrambled(data, false);
}

std::optional<ge::Value> DecodeGzipBase64::zoq_decodingJSON(const std::optional<std::string>& data) {
    std::optional<std::string> json = zoqLFCGzipUtillity::uncompressZippedData(data);
    if (!json) return std::nullopt;
    return parseJson(*json);
}

std::vector<char16_t> DecodeGzipBase64::getArrayFromStr(const std::string& text) {
    std::u16string units;
    if (!toUtf16(text, &units)) return {};
    return {units.begin(), units.end()};
}

// The size is counted in UTF-16 units, so a character beyond U+FFFF fills two entries. A wrong
// size gives an empty table, never a partial one, and callers test for kKeyCount before indexing.
std::vector<char16_t> DecodeGzipBase64::getArray() {
    std::vector<char16_t> keys = getArrayFromStr(ChannelSettings::current().codecKeys);
    if (keys.size() != kKeyCount) {
        sdk_log::warning("the channel codec's key table is not set (it needs %zu characters)", kKeyCount);
        return {};
    }
    return keys;
}

std::optional<std::string> DecodeGzipBase64::encodeReply(const ge::Value& object) {
    std::optional<std::string> json = compactJson(object);
    if (!json) return std::nullopt;
    std::optional<std::string> text = scramble(platform::crypto::base64Encode(*json));
    if (!text) return std::nullopt;
    return zoqLFCGzipUtillity::gzipData(*text);
}

std::optional<ge::Value> DecodeGzipBase64::decodeRequestLeniently(const std::optional<std::string>& data) {
    return decodeScrambled(data, true);
}

std::optional<std::string> zoqLFCGzipUtillity::gzipData(const std::optional<std::string>& data) {
    static const char* const kName = "+[zoqLFCGzipUtillity gzipData:]";
    if (!data || data->empty()) {
        sdk_log::warning("%s: Error: Can't compress an empty or nil NSData object", kName);
        return std::nullopt;
    }
    z_stream stream{};
    // In zlib's window bits 31 is 15 for the largest window plus 16 for a gzip wrapper. From here
    // on every way out has to pass deflateEnd, or the stream's memory leaks.
    int status = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (status != Z_OK) {
        sdk_log::warning("initError的值 = %d --- %s:deflateInit2() Error: \"%s\" Message: \"%s\"", status, kName,
                initErrorText(status), stream.msg ? stream.msg : "");
        return std::nullopt;
    }
    // Sized by zlib's own bound, so that even incompressible input fits.
    std::string out(deflateBound(&stream, static_cast<uLong>(data->size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data->data()));
    stream.avail_in = static_cast<uInt>(data->size());
    // Z_FINISH returns Z_OK while output is still pending, so the pointers are set again from
    // total_out and the call repeated. With the buffer sized by deflateBound one pass normally
    // suffices.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    } while (status == Z_OK);
    if (status != Z_STREAM_END) {
        sdk_log::warning("%s:zlib error while attempting compression: \"%s\" Message: \"%s\"", kName, deflateErrorText(status),
                stream.msg ? stream.msg : "");
        deflateEnd(&stream);
        return std::nullopt;
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::optional<std::string> zoqLFCGzipUtillity::uncompressZippedData(const std::optional<std::string>& data) {
    if (!data || data->empty()) return data;
    // The buffer starts at one and a half times the input and grows by `step` when full: 1000
    // bytes of input start at 1500, then go to 5596 and 9692. The floor of 4096 spares tiny inputs
    // many small steps.
    size_t step = std::max<size_t>(data->size() / 2, 4096);
    std::string out(data->size() + data->size() / 2, '\0');
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data->data()));
    stream.avail_in = static_cast<uInt>(data->size());
    // 47 is 15 for the largest window plus 32, zlib's switch for detecting a gzip or zlib header.
    if (inflateInit2(&stream, 47) != Z_OK) return std::nullopt;
    int status = Z_OK;
    while (status == Z_OK) {
        if (stream.total_out >= out.size()) {
            // Leaving here keeps `status` at Z_OK, so the result counts as incomplete and nullopt
            // is returned, not the part inflated so far.
            if (out.size() >= kMaxInflated) break;
            out.resize(std::min(out.size() + step, kMaxInflated));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        // Input cut short ends the loop as well: with no input left and no progress possible,
        // inflate returns Z_BUF_ERROR.
        status = inflate(&stream, Z_SYNC_FLUSH);
    }
    bool complete = status == Z_STREAM_END;
    size_t written = stream.total_out;
    // inflateEnd stands first in the condition so that it runs, and frees the stream, whether or
    // not the data was complete.
    if (inflateEnd(&stream) != Z_OK || !complete) return std::nullopt;
    out.resize(written);
    return out;
}
