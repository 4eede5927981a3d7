#pragma once
// The older interface's string object (GEString in scripts).
#include <string>

#include "core/Clonable.h"
#include "core/Ref.h"

namespace ge {

class __String : public Ref, public Clonable {
public:
    static __String* create(const std::string& text);
    // Copies `length` bytes; the text ends at the first zero byte. Null for
    // null bytes.
    static __String* createWithData(const unsigned char* bytes, size_t length);
    static __String* createWithContentsOfFile(const std::string& filename);

    __String() = default;
    explicit __String(const std::string& text) : _text(text) {}
    ~__String() override;

    const char* getCString() const { return _text.c_str(); }
    const std::string& getString() const { return _text; }
    unsigned int length() const { return static_cast<unsigned int>(_text.size()); }
    int compare(const char* text) const;

    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false".
    bool boolValue() const;

    virtual bool isEqual(const Ref* object) const;
    __String* clone() const override;

    std::string _text;
};

}  // namespace ge
