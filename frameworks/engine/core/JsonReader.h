#pragma once
// The one way JSON text is read (content files, server replies, scripts'
// requests, configuration files), over rapidjson's reader: nesting and size
// are bounded, so deep or huge text cannot exhaust the stack or memory, the
// reader runs iteratively, and numbers are converted from their text with a
// correctly rounded conversion instead of rapidjson's own arithmetic.
// Nothing else in the engine calls a rapidjson parse (tools/check_json_parsers.py,
// ctest "json.parsers").
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <string>

namespace ge::json {

// Arrays and objects nested deeper than this are refused.
constexpr int kMaxDepth = 1000;
// Texts longer than this are refused before they are read.
constexpr size_t kMaxTextBytes = size_t(64) << 20;

// The double nearest to a number's text, which must already match the JSON
// number grammar (as rapidjson's reader checks it). Numbers too small for a
// double read as (signed) zero; false when the number is too large for one.
bool numberFromText(const char* text, size_t length, double* out);

// How numbers land in the document: as numbers, or as strings holding their
// text exactly as written (for amounts of money, which must not pass
// through a double).
enum class Numbers { AsValues, AsTexts };

// Parses `length` bytes of JSON into `document`. Integers that fit 64 bits
// stay integers. False, with "<reason> (at byte N)" in `error` when it is
// given, for text that is not JSON, that nests deeper than kMaxDepth, that
// is longer than kMaxTextBytes or that holds a number too large for a double
// (numbers kept as texts may be any size). One whole UTF-8 byte order mark
// opening the text is skipped; a cut, doubled or later one is not JSON.
bool parseDocument(const char* text, size_t length, rapidjson::Document* document, std::string* error = nullptr,
                   Numbers numbers = Numbers::AsValues);

// Same, for text held in a string.
inline bool parseDocument(const std::string& text, rapidjson::Document* document, std::string* error = nullptr) {
    return parseDocument(text.data(), text.size(), document, error);
}

// Same as parseDocument (the same bounds, results and refusals), reading
// the text in place: its strings are unescaped where they stand and the
// document points into `text` instead of copying them, so `text` must
// outlive the document and be left unchanged while it is used. For content
// files, which are read once into a buffer of their own.
bool parseDocumentInPlace(std::string& text, rapidjson::Document* document, std::string* error = nullptr);

namespace detail {

const char* tooDeepReason();
const char* tooLongReason();

// Forwards a reader's events to a handler, refusing nesting past kMaxDepth.
template <class Handler>
class DepthBound {
public:
    explicit DepthBound(Handler& handler) : _handler(handler) {}

    bool Null() { return _handler.Null(); }
    bool Bool(bool value) { return _handler.Bool(value); }
    bool Int(int value) { return _handler.Int(value); }
    bool Uint(unsigned value) { return _handler.Uint(value); }
    bool Int64(int64_t value) { return _handler.Int64(value); }
    bool Uint64(uint64_t value) { return _handler.Uint64(value); }
    bool Double(double value) { return _handler.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
        return _handler.RawNumber(text, length, copy);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) { return _handler.String(text, length, copy); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return _handler.Key(text, length, copy); }
    bool StartObject() { return open() && _handler.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --_depth;
        return _handler.EndObject(count);
    }
    bool StartArray() { return open() && _handler.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        return _handler.EndArray(count);
    }

    bool tooDeep = false;

private:
    bool open() {
        if (_depth >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        ++_depth;
        return true;
    }

    Handler& _handler;
    int _depth = 0;
};

}  // namespace detail

namespace detail {

// Runs `reader` over `stream` with the depth bound and the error text of
// parseEvents; every parse of the engine ends here.
template <unsigned kFlags, class Stream, class Handler>
bool runReader(Stream& stream, Handler& handler, std::string* error) {
    DepthBound<Handler> bounded(handler);
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, bounded);
    if (!result.IsError()) return true;
    if (error) {
        const char* reason = bounded.tooDeep       ? tooDeepReason()
                             : handler.stopReason ? handler.stopReason
                                                  : rapidjson::GetParseError_En(result.Code());
        *error = std::string(reason) + " (at byte " + std::to_string(result.Offset()) + ")";
    }
    return false;
}

inline bool refuseLength(size_t length, std::string* error) {
    if (length <= kMaxTextBytes) return false;
    if (error) *error = std::string(tooLongReason()) + " (at byte " + std::to_string(kMaxTextBytes) + ")";
    return true;
}

constexpr unsigned kEventFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// The bytes of a UTF-8 byte order mark that open `text`: all three of a
// whole mark, else none, so that a cut or doubled mark reaches the reader
// and is refused there.
inline size_t byteOrderMarkLength(const char* text, size_t length) {
    return length >= 3 && static_cast<unsigned char>(text[0]) == 0xEFu &&
                   static_cast<unsigned char>(text[1]) == 0xBBu && static_cast<unsigned char>(text[2]) == 0xBFu
               ? 3
               : 0;
}

}  // namespace detail

// Reads `length` bytes of JSON as a stream of events into `handler` (a
// rapidjson handler that takes numbers as their text, RawNumber, and has a
// `const char* stopReason` saying why it stopped the reader, or null).
// `validateEncoding` also refuses text that is not UTF-8. False, with
// "<reason> (at byte N)" in `error`, as parseDocument.
template <class Handler>
bool parseEvents(const char* text, size_t length, Handler& handler, bool validateEncoding, std::string* error) {
    if (text && detail::refuseLength(length, error)) return false;
    // Offsets in errors count from the first byte of the text, mark included.
    rapidjson::MemoryStream stream(text ? text : "", text ? length : 0);
    for (size_t skipped = text ? detail::byteOrderMarkLength(text, length) : 0; skipped > 0; --skipped) stream.Take();
    return validateEncoding
               ? detail::runReader<detail::kEventFlags | rapidjson::kParseValidateEncodingFlag>(stream, handler, error)
               : detail::runReader<detail::kEventFlags>(stream, handler, error);
}

}  // namespace ge::json
