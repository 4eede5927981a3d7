#include "core/JsonReader.h"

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
const char* const kTooLong = "text longer than 64 MiB";
static_assert(kMaxTextBytes == size_t(64) << 20, "kTooLong names the limit");

bool isIntegerText(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '.' || text[i] == 'e' || text[i] == 'E') return false;
    }
    return true;
}

// Forwards the reader's events to a document, turning number texts into
// numbers.
class DocumentHandler {
public:
    DocumentHandler(rapidjson::Document& document, Numbers numbers) : _document(document), _numbers(numbers) {}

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
    bool StartObject() { return _document.StartObject(); }
    bool EndObject(rapidjson::SizeType count) { return _document.EndObject(count); }
    bool StartArray() { return _document.StartArray(); }
    bool EndArray(rapidjson::SizeType count) { return _document.EndArray(count); }

    const char* stopReason = nullptr;

private:
    rapidjson::Document& _document;
    Numbers _numbers;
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

namespace detail {
const char* tooDeepReason() { return kTooDeep; }
const char* tooLongReason() { return kTooLong; }
}  // namespace detail

bool parseDocument(const char* text, size_t length, rapidjson::Document* document, std::string* error,
                   Numbers numbers) {
    bool parsed = false;
    auto generate = [&](rapidjson::Document& target) {
        DocumentHandler handler(target, numbers);
        parsed = parseEvents(text, length, handler, false, error);
        return parsed;
    };
    document->Populate(generate);
    if (!parsed) document->SetNull();
    return parsed;
}

bool parseDocumentInPlace(std::string& text, rapidjson::Document* document, std::string* error) {
    if (detail::refuseLength(text.size(), error)) {
        document->SetNull();
        return false;
    }
    bool parsed = false;
    auto generate = [&](rapidjson::Document& target) {
        // The string's own terminator ends the stream where parseEvents'
        // memory stream ends; a byte order mark is skipped as there.
        rapidjson::InsituStringStream stream(text.data());
        for (size_t skipped = detail::byteOrderMarkLength(text.data(), text.size()); skipped > 0; --skipped) {
            stream.Take();
        }
        DocumentHandler handler(target, Numbers::AsValues);
        parsed = detail::runReader<detail::kEventFlags | rapidjson::kParseInsituFlag>(stream, handler, error);
        return parsed;
    };
    document->Populate(generate);
    if (!parsed) document->SetNull();
    return parsed;
}

}  // namespace ge::json
