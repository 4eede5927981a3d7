#include "core/JsonReader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/reader.h>

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace ge::json {

namespace {

const char* const kTooDeep = "nesting deeper than 1000 levels";
static_assert(kMaxDepth == 1000, "kTooDeep names the limit");
const char* const kTooBig = "Number too big to be stored in double.";

bool isIntegerText(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '.' || text[i] == 'e' || text[i] == 'E') return false;
    }
    return true;
}

// Forwards the reader's events to a document, counting the open arrays and
// objects and turning number texts into numbers.
class BoundedHandler {
public:
    BoundedHandler(rapidjson::Document& document, Numbers numbers) : _document(document), _numbers(numbers) {}

    bool Null() { return _document.Null(); }
    bool Bool(bool value) { return _document.Bool(value); }
    bool Int(int value) { return _document.Int(value); }
    bool Uint(unsigned value) { return _document.Uint(value); }
    bool Int64(int64_t value) { return _document.Int64(value); }
    bool Uint64(uint64_t value) { return _document.Uint64(value); }
    bool Double(double value) { return _document.Double(value); }
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (_numbers == Numbers::AsTexts) return _document.String(text, length, true);
        if (isIntegerText(text, length)) {
            if (text[0] != '-') {
                uint64_t value = 0;
                auto [end, error] = std::from_chars(text, text + length, value);
                if (error == std::errc() && end == text + length) return _document.Uint64(value);
            } else {
                int64_t value = 0;
                auto [end, error] = std::from_chars(text, text + length, value);
                if (error == std::errc() && end == text + length) return _document.Int64(value);
            }
        }
        double value = 0;
        if (!numberFromText(text, length, &value)) {
            stopReason = kTooBig;
            return false;
        }
        return _document.Double(value);
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy) {
        return _document.String(text, length, copy);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) { return _document.Key(text, length, copy); }
    bool StartObject() { return open() && _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) {
        --_depth;
        return _document.EndObject(count);
    }
    bool StartArray() { return open() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) {
        --_depth;
        return _document.EndArray(count);
    }

    const char* stopReason = nullptr;

private:
    bool open() {
        if (_depth >= kMaxDepth) {
            stopReason = kTooDeep;
            return false;
        }
        ++_depth;
        return true;
    }

    rapidjson::Document& _document;
    Numbers _numbers;
    int _depth = 0;
};

}  // namespace

bool numberFromText(const char* text, size_t length, double* out) {
    double value = 0;
    auto [end, error] = std::from_chars(text, text + length, value);
    if (error == std::errc::result_out_of_range) {
        // Too large or too small: the C library's conversion (in the "C"
        // locale) tells which, giving an infinity or a zero.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        const std::string copy(text, length);
        value = strtod_l(copy.c_str(), nullptr, cLocale ? cLocale : LC_GLOBAL_LOCALE);
    } else if (error != std::errc()) {
        return false;
    }
    if (!std::isfinite(value)) return false;
    *out = value;
    return true;
}

bool parseDocument(const char* text, size_t length, rapidjson::Document* document, std::string* error,
                   Numbers numbers) {
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::ParseResult result;
    const char* reason = nullptr;
    auto generate = [&](rapidjson::Document& target) {
        rapidjson::MemoryStream memory(text ? text : "", text ? length : 0);
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
        BoundedHandler handler(target, numbers);
        rapidjson::Reader reader;
        result = reader.Parse<kFlags>(stream, handler);
        reason = handler.stopReason;
        return !result.IsError();
    };
    document->Populate(generate);
    if (!result.IsError()) return true;
    document->SetNull();
    if (error) {
        *error = std::string(reason ? reason : rapidjson::GetParseError_En(result.Code())) + " (at byte " +
                 std::to_string(result.Offset()) + ")";
    }
    return false;
}

}  // namespace ge::json
