/*
 * Builds string objects through createWith and answers comparison, number and truth queries from
 * the single field _text. No parsed value is kept, so each numeric call reads the text again.
 */
#include "core/legacy/__String.h"

#include <cstdlib>
#include <cstring>

#include "core/FileUtils.h"
#include "core/Utils.h"

namespace ge {

__String* __String::create(const std::string& text) {
    return createWith<__String>([&text](__String* string) {
        string->_text = text;
        return true;
    });
}

__String* __String::createWithData(const unsigned char* bytes, size_t length) {
    // The copy puts a zero after the last of the length bytes, so the c_str() scan below ends
    // inside it even when the input has no zero. The bytes a, b, 0, c with length 4 give "ab".
    if (!bytes) return nullptr;
    const std::string copy(reinterpret_cast<const char*>(bytes), length);
    return create(std::string(copy.c_str()));
}

__String* __String::createWithContentsOfFile(const std::string& filename) {
    return create(FileUtils::getInstance()->getStringFromFile(filename));
}

__String::~__String() { _text.clear(); }

int __String::compare(const char* text) const { return std::strcmp(_text.c_str(), text ? text : ""); }

int __String::intValue() const { return _text.empty() ? 0 : std::atoi(_text.c_str()); }
// Goes through the signed value, so "-1" yields 4294967295 where unsigned int has 32 bits.
unsigned int __String::uintValue() const { return static_cast<unsigned int>(intValue()); }
float __String::floatValue() const { return static_cast<float>(doubleValue()); }
double __String::doubleValue() const { return _text.empty() ? 0.0 : utils::atof(_text.c_str()); }

bool __String::boolValue() const { return !(_text.empty() || _text == "0" || _text == "false"); }

bool __String::isEqual(const Ref* object) const {
    const auto* other = dynamic_cast<const __String*>(object);
    return other && other->_text == _text;
}

__String* __String::clone() const { return create(_text); }

}  // namespace ge
